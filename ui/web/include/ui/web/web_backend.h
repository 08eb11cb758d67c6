#pragma once
// The window layer's backend for a page in a browser. The forms run on the headless virtual
// clock, driven by the program's own loop as before; what this backend adds:
//  - a peer per control that counts the model's changes (Revision), so a server knows when the
//    page's picture of the controls is out of date, and notes painting (a display tick);
//  - an inbox that any thread may post to (an HTTP server's), emptied on the loop's thread at the
//    start of every turn of the loop, so the model is only ever touched from that thread;
//  - a nested loop (a modal dialog) that runs in real time, taking work from the inbox, until the
//    dialog closes or the program is asked to stop, because the dialog's buttons are on the page.
// After every turn the AfterTurn hook runs on the loop's thread with what happened.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "ui/event_loop.h"
#include "ui/peer.h"

namespace ui::web {

// Work handed over from other threads. Shared, so a poster may outlive the backend: after Close
// nothing is accepted and what is left is dropped (its captured promises break).
class Inbox {
 public:
  // False when closed.
  bool Post(Task task);
  // Takes everything posted so far.
  std::deque<Task> TakeAll();
  void Close();
  bool Closed() const;

 private:
  mutable std::mutex mutex_;
  std::deque<Task> tasks_;
  bool closed_ = false;
};

struct TurnReport {
  std::uint64_t Revision = 0;  // changes of any control so far
  bool Painted = false;        // something was painted during the turn
};

class WebBackend final : public Backend {
 public:
  WebBackend();
  ~WebBackend() override;

  EventLoop& Loop() override;
  TimerService& Timers() override;
  std::unique_ptr<Peer> CreatePeer(Control& control) override;
  Rect ScreenRect() const override { return Rect{0, 0, 1024, 768}; }
  Rect DesktopRect() const override { return Rect{0, 0, 1024, 768}; }
  const SystemColours& Colours() const override { return ClassicSystemColours(); }

  const std::shared_ptr<Inbox>& SharedInbox() const { return inbox_; }
  // Loop thread only.
  std::uint64_t Revision() const { return revision_; }
  void SetAfterTurn(std::function<void(const TurnReport&)> hook) { afterTurn_ = std::move(hook); }
  // A count the program keeps of what it showed without painting (a display tick that found
  // nothing new to draw): a turn in which it changed is reported as painted.
  void SetShownCount(std::function<std::uint64_t()> count) { shownCount_ = std::move(count); }
  // A nested (modal) loop gives up once this is set.
  void SetStopFlag(const std::atomic<bool>* stop) { stop_ = stop; }

 private:
  class WebLoop;
  class ChangePeer;
  friend class WebLoop;
  void RunInbox();
  void EndTurn();

  std::unique_ptr<WebLoop> loop_;
  std::shared_ptr<Inbox> inbox_;
  std::uint64_t revision_ = 0;
  bool painted_ = false;
  std::uint64_t reportedRevision_ = ~std::uint64_t(0);
  std::function<void(const TurnReport&)> afterTurn_;
  std::function<std::uint64_t()> shownCount_;
  std::uint64_t shown_ = 0;
  const std::atomic<bool>* stop_ = nullptr;
};

}  // namespace ui::web
