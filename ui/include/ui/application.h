#pragma once
// The application object: title, the forms it owns, the main form and message loop, and the one
// place where events are dispatched. An error (a std::exception) escaping a handler run through
// Dispatch is shown in the standard error box -- its message followed by a full stop, the title as
// caption, the error icon -- and the program goes on.
//
// Nothing here is process-wide: several applications may exist one after another (a plug-in
// started, stopped and started again in one process), each with its own backend.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/message_box.h"
#include "ui/event_loop.h"
#include "ui/form.h"
#include "ui/peer.h"

namespace ui {

class Application {
 public:
  // Without a backend, the application runs headless on its own HeadlessBackend.
  explicit Application(platform::MessageBoxService& messages, Backend* backend = nullptr);
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;
  // Destroys the forms it still owns, newest first (each fires OnDestroy).
  ~Application();

  const std::string& Title() const { return title_; }
  void SetTitle(std::string_view title) { title_ = title; }

  // Makes a form owned by the application: constructs F(app, args...), attaches its peers and
  // runs OnCreate (dispatched; an error there is shown and the form stays usable).
  template <class F, class... Args>
  F& CreateForm(Args&&... args) {
    auto form = std::make_unique<F>(*this, std::forward<Args>(args)...);
    F& ref = *form;
    Adopt(std::move(form));
    ref.DoCreate();
    return ref;
  }
  // Fires OnDestroy, drops the peers and deletes the form (one the application owns).
  void DestroyForm(Form& form);
  // Destroys the form from the loop, after the current event (caFree).
  void ReleaseForm(Form& form);
  // Every live form, owned or not, in creation order.
  const std::vector<Form*>& Forms() const { return forms_; }

  // Closing the main form ends Run.
  Form* MainForm() const { return mainForm_; }
  void SetMainForm(Form* form) { mainForm_ = form; }
  // Shows the main form (if any) and runs the loop until Terminate.
  void Run();
  void Terminate();
  bool Terminated() const { return terminated_; }

  // Runs fn; an exception escaping it goes to the error box. False when one did.
  bool Dispatch(const std::function<void()>& fn);
  // Shows the standard error box for the error.
  void ShowException(const std::exception& error);

  // Posting through the application dispatches the task (errors go to the box).
  void Post(Task task);
  void PostAfter(std::uint32_t delayMs, Task task);
  void RunFor(std::uint32_t ms) { Loop().RunFor(ms); }
  std::uint64_t Now() const { return backend_->Loop().Now(); }

  Backend& GetBackend() const { return *backend_; }
  EventLoop& Loop() const { return backend_->Loop(); }
  TimerService& Timers() const { return backend_->Timers(); }
  // The headless loop, when the application runs headless; null otherwise.
  VirtualEventLoop* VirtualLoop() const;
  platform::MessageBoxService& Messages() const { return *messages_; }

  // Called by Form's constructor and destructor.
  void Register(Form* form);
  void Unregister(Form* form);
  // A modal showing of `modal` begins or ends: every other form is disabled meanwhile.
  void BeginModal(Form& modal);
  void EndModal(Form& modal);

 private:
  void Adopt(std::unique_ptr<Form> form);

  platform::MessageBoxService* messages_;
  std::unique_ptr<HeadlessBackend> ownBackend_;
  Backend* backend_;
  std::string title_;
  std::vector<Form*> forms_;
  std::vector<std::unique_ptr<Form>> owned_;
  Form* mainForm_ = nullptr;
  bool terminated_ = false;
  std::vector<std::vector<Form*>> modalStack_;
  // Tasks posted to a loop that may outlive the application check this before running.
  std::shared_ptr<bool> alive_;
};

}  // namespace ui
