#pragma once
// The whole window layer.
#include "ui/application.h"
#include "ui/bitmap.h"
#include "ui/control.h"
#include "ui/controls.h"
#include "ui/event_loop.h"
#include "ui/form.h"
#include "ui/peer.h"
#include "ui/skin.h"
#include "ui/timer.h"
#include "ui/types.h"
