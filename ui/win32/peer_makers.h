#pragma once
// Which native peer a control gets: one table from control kind to the function that makes the
// peer. A maker gives null when the system would not make the window.
#include <memory>

#include "ui/control.h"
#include "ui/peer.h"
#include "ui/win32/backend.h"

namespace ui::win32 {

using PeerMaker = std::unique_ptr<ui::Peer> (*)(Win32Backend& backend, Control& control);

// The maker for a kind of control; null for a kind that has none.
PeerMaker PeerMakerFor(ControlKind kind);

// A peer of type P for a control of model type C; null when its window could not be made.
template <class P, class C>
std::unique_ptr<ui::Peer> MakePeer(Win32Backend& backend, Control& control) {
  auto peer = std::make_unique<P>(backend, static_cast<C&>(control));
  if (!peer->Handle()) return nullptr;
  return peer;
}

// The makers, by the file that holds their peers.
// form_peer.cpp
std::unique_ptr<ui::Peer> MakeFormPeer(Win32Backend& backend, Control& control);
// native_peers.cpp
std::unique_ptr<ui::Peer> MakeTrackBarPeer(Win32Backend& backend, Control& control);
std::unique_ptr<ui::Peer> MakeButtonPeer(Win32Backend& backend, Control& control);
std::unique_ptr<ui::Peer> MakeCheckBoxPeer(Win32Backend& backend, Control& control);
std::unique_ptr<ui::Peer> MakeGroupBoxPeer(Win32Backend& backend, Control& control);
std::unique_ptr<ui::Peer> MakeRadioGroupPeer(Win32Backend& backend, Control& control);
std::unique_ptr<ui::Peer> MakeCheckListPeer(Win32Backend& backend, Control& control);
std::unique_ptr<ui::Peer> MakeComboBoxPeer(Win32Backend& backend, Control& control);
std::unique_ptr<ui::Peer> MakePageControlPeer(Win32Backend& backend, Control& control);
std::unique_ptr<ui::Peer> MakeEditPeer(Win32Backend& backend, Control& control);
std::unique_ptr<ui::Peer> MakeUpDownPeer(Win32Backend& backend, Control& control);
// drawn_peers.cpp
std::unique_ptr<ui::Peer> MakePanelPeer(Win32Backend& backend, Control& control);
std::unique_ptr<ui::Peer> MakeBevelPeer(Win32Backend& backend, Control& control);
std::unique_ptr<ui::Peer> MakeTabSheetPeer(Win32Backend& backend, Control& control);
std::unique_ptr<ui::Peer> MakeLabelPeer(Win32Backend& backend, Control& control);
std::unique_ptr<ui::Peer> MakeSpeedButtonPeer(Win32Backend& backend, Control& control);
std::unique_ptr<ui::Peer> MakeImagePeer(Win32Backend& backend, Control& control);
std::unique_ptr<ui::Peer> MakeGridPeer(Win32Backend& backend, Control& control);
// skin_peers.cpp
std::unique_ptr<ui::Peer> MakeSkinPanelPeer(Win32Backend& backend, Control& control);
std::unique_ptr<ui::Peer> MakeSkinSliderPeer(Win32Backend& backend, Control& control);
std::unique_ptr<ui::Peer> MakeSkinCheckBoxPeer(Win32Backend& backend, Control& control);

}  // namespace ui::win32
