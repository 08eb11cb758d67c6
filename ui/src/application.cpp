/*
 * Keeps the adopted forms alive and runs callbacks so that an exception ends in a message box
 * instead of leaving the event loop. Posted tasks pass through Dispatch when the loop reaches
 * them, and are dropped once the application has gone. Registered forms are listed in forms_,
 * which modal display uses to disable the others and ReleaseForm uses to check that its target
 * still exists. BeginModal and EndModal must be paired, as they push and pop one stack.
 */
#include "ui/application.h"

#include <algorithm>

namespace ui {

Application::Application(platform::MessageBoxService& messages, Backend* backend)
    : messages_(&messages), alive_(std::make_shared<bool>(true)) {
  if (!backend) {
    ownBackend_ = std::make_unique<HeadlessBackend>();
    backend = ownBackend_.get();
  }
  backend_ = backend;
}

Application::~Application() {
  *alive_ = false;
  // The last form adopted goes first, and DoDestroy runs while the form is still in the list.
  while (!owned_.empty()) {
    Form& f = *owned_.back();
    f.DoDestroy();
    if (mainForm_ == &f) mainForm_ = nullptr;
    owned_.pop_back();
  }
}

void Application::Adopt(std::unique_ptr<Form> form) { owned_.push_back(std::move(form)); }

void Application::DestroyForm(Form& form) {
  form.DoDestroy();
  if (form.Modal()) {
    // Its modal loop is still on the stack: it ends now, and the form goes once it has.
    ReleaseForm(form);
    return;
  }
  if (mainForm_ == &form) mainForm_ = nullptr;
  auto it =
      std::find_if(owned_.begin(), owned_.end(), [&](const auto& p) { return p.get() == &form; });
  if (it != owned_.end()) {
    // Taken out of the list first and freed at the end of this block, so the form's destructor
    // does not run in the middle of the erase.
    std::unique_ptr<Form> gone = std::move(*it);
    owned_.erase(it);
  }
}

void Application::ReleaseForm(Form& form) {
  Form* target = &form;
  Post([this, target] {
    // Only if it still exists: it may have gone another way meanwhile.
    if (std::find(forms_.begin(), forms_.end(), target) != forms_.end()) DestroyForm(*target);
  });
}

void Application::Run() {
  if (mainForm_ && !mainForm_->Visible()) mainForm_->Show();
  Loop().RunUntil([this] { return terminated_; });
}

void Application::Terminate() { terminated_ = true; }

bool Application::Dispatch(const std::function<void()>& fn) {
  try {
    fn();
    return true;
  } catch (const std::exception& e) {
    ShowException(e);
  } catch (...) {
    // Not one of ours; still, nothing escapes into the window system.
    messages_->Show("Unknown error.", title_, platform::MessageIcon::Error);
  }
  return false;
}

void Application::ShowException(const std::exception& error) {
  std::string text = error.what();
  // "Disk full" is shown as "Disk full."; an empty text stays empty.
  if (!text.empty() && text.back() != '.') text += '.';
  messages_->Show(text, title_, platform::MessageIcon::Error);
}

void Application::Post(Task task) {
  // The loop may still hold the task when this object is gone. The weak pointer then fails to
  // lock, and the flag covers the time while the destructor is running, so the captured this is
  // not used.
  std::weak_ptr<bool> alive = alive_;
  Loop().Post([this, alive, task = std::move(task)] {
    if (auto a = alive.lock(); a && *a) Dispatch(task);
  });
}

void Application::PostAfter(std::uint32_t delayMs, Task task) {
  std::weak_ptr<bool> alive = alive_;
  Loop().PostAfter(delayMs, [this, alive, task = std::move(task)] {
    if (auto a = alive.lock(); a && *a) Dispatch(task);
  });
}

VirtualEventLoop* Application::VirtualLoop() const {
  return dynamic_cast<VirtualEventLoop*>(&Loop());
}

void Application::Register(Form* form) { forms_.push_back(form); }

void Application::Unregister(Form* form) {
  forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end());
  // A form destroyed during a modal display must also leave these lists, or EndModal would call
  // through a dangling pointer.
  for (auto& list : modalStack_)
    list.erase(std::remove(list.begin(), list.end(), form), list.end());
  if (mainForm_ == form) mainForm_ = nullptr;
}

void Application::BeginModal(Form& modal) {
  std::vector<Form*> disabled;
  for (Form* f : forms_)
    if (f != &modal) {
      f->SetDisabledByModal(true);
      disabled.push_back(f);
    }
  modalStack_.push_back(std::move(disabled));
}

void Application::EndModal(Form&) {
  if (modalStack_.empty()) return;
  std::vector<Form*> disabled = std::move(modalStack_.back());
  modalStack_.pop_back();
  for (Form* f : disabled) f->SetDisabledByModal(false);
}

}  // namespace ui
