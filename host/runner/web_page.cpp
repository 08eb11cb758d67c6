/*
 * Serves the settings page. Requests arrive on the server's threads, and work on the plug-in's
 * state is posted through Inbox to the engine thread and waited for. In the other direction
 * AfterTurn publishes tree, frame and gate texts under Mutex, with a counter for each that the
 * streams compare with their own. Changes from the POST routes end in SaveNow, which hands a
 * snapshot to SettingsSaver. MakeBackend must come before Start, since it supplies Inbox. Start
 * binds, builds Access for the bound port and then starts Listener; Stop wakes the streams, joins
 * Listener and finishes the saver.
 */
#include "web_page.h"

#include <condition_variable>
#include <cstdio>
#include <functional>
#include <future>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "form1.h"
#include "plugin_instance.h"
#include "plugin_lifecycle.h"
#include "registry_settings.h"
#include "services.h"
#include "settings_saver.h"
#include "ui/application.h"
#include "ui/web/form_json.h"
#include "ui/web/user_actions.h"
#include "ui/web/web_backend.h"
#include "web_access.h"
#include "web_assets.h"
#include "web_live.h"
#include "web_silence_gate.h"

namespace kivrel::host {
namespace {

using nlohmann::json;

// Streams at once; each holds one of the server's threads.
constexpr int MaxStreams = 8;
constexpr const char* JsonType = "application/json";

// Null when there is no run, so callers look it up at the moment of use, on the engine thread, and
// check it.
ui::Application* RunningApp() {
  PluginInstance& p = Plugin();
  return p.Run != nullptr ? p.Run->App.get() : nullptr;
}

// The values Quit would save now, in a store of their own. Engine thread.
std::unique_ptr<SettingsFile> SettingsAsQuitSaves() {
  PluginInstance& p = Plugin();
  if (p.Run == nullptr || p.Run->Form1 == nullptr) return nullptr;
  std::string error;
  // The scratch store starts with the header line and no keys, so SaveSettings fills it without
  // touching the settings file.
  auto scratch = SettingsFile::FromText("REGEDIT4\r\n\r\n", "settings", &error);
  if (!scratch) return nullptr;
  SaveSettings(p.State, *scratch, p.Run->Form1->ComboBox3.ItemIndex());
  return scratch;
}

// The run's silence gate, as the engine has it now. Engine thread.
SilenceGateSettings RunningGate() { return SilenceGateOf(Plugin().State.Gate); }

// Numbers as numbers; binary values (arrays of 32-bit numbers) as lists of numbers.
json ValuesJson(const SettingsFile& store) {
  json values = json::object();
  // The result is flat: values go in by name without their key, and values of other kinds than
  // these two are left out.
  for (const SettingsFile::Key& key : store.Keys())
    for (const SettingsFile::Value& v : key.Values) {
      if (v.Kind == platform::RegistryValueKind::Dword) {
        values[v.Name] = v.Dword;
      } else if (v.Kind == platform::RegistryValueKind::Binary) {
        json list = json::array();
        // Four bytes make one signed number, lowest byte first: 2C 01 00 00 is 300 and FF FF FF FF
        // is -1. A length that is not a multiple of four is listed byte by byte, and no bytes give
        // an empty list.
        if (v.Bytes.size() % 4 == 0) {
          for (std::size_t i = 0; i < v.Bytes.size(); i += 4)
            list.push_back(static_cast<int32_t>(
                uint32_t(v.Bytes[i]) | uint32_t(v.Bytes[i + 1]) << 8 |
                uint32_t(v.Bytes[i + 2]) << 16 | uint32_t(v.Bytes[i + 3]) << 24));
        } else {
          for (uint8_t b : v.Bytes) list.push_back(b);
        }
        values[v.Name] = std::move(list);
      }
    }
  return values;
}

void SendJson(HttpResponse& res, int status, const json& body) {
  res.Status = status;
  // The answers describe one moment of the engine, so the browser must not show a stored one
  // later.
  res.SetHeader("Cache-Control", "no-store");
  res.SetContent(body.dump(), JsonType);
}

void SendError(HttpResponse& res, int status, const std::string& message) {
  SendJson(res, status, json{{"error", message}});
}

// An IPv6 address needs brackets in a URL, or its colons would run into the port: "::1" becomes
// "[::1]".
std::string UrlHost(const std::string& host) {
  return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

}  // namespace

struct WebPage::Impl {
  WebPageOptions Options;
  // Held by reference, so the settings must outlive the page.
  SettingsFile& Settings;
  // Null until MakeBackend has run; shared with the backend, so posting does not depend on who
  // lets go of it first.
  std::shared_ptr<ui::web::Inbox> Inbox;
  std::unique_ptr<WebAccess> Access;
  std::unique_ptr<HttpServer> Server;  // made by Start
  std::thread Listener;
  // Stays 0 until Start has bound a port, and 0 after binding means failure.
  int BoundPort = 0;

  // Engine thread only.
  std::string LastSavedText;
  // Null when the page does not save; SaveNow checks for that.
  std::unique_ptr<SettingsSaver> Saver;
  // The gate is saved once the page has changed it: until then the run may have it from the
  // command line, which is for this run only.
  bool GateChangedHere = false;
  // Empty until the first publication, and an empty optional differs from every value, so the
  // first comparison publishes the gate.
  std::optional<SilenceGateSettings> PublishedGate;

  // What the engine thread publishes for the streams.
  std::mutex Mutex;
  std::condition_variable Changed;
  // Each counter grows by one whenever its text is replaced. A stream keeps the last numbers it
  // sent and needs no queue of its own.
  uint64_t TreeSeq = 0;
  uint64_t FrameSeq = 0;
  uint64_t GateSeq = 0;
  std::string TreeJson;
  std::string FrameJson;
  std::string GateJson;
  // Set under Mutex by Stop; a stream that sees it ends.
  bool Stopping = false;
  // Open streams, counted up in Stream and down in the response's Done.
  std::atomic<int> Streams{0};

  Impl(WebPageOptions options, SettingsFile& settings)
      : Options(std::move(options)), Settings(settings) {}

  // ---- Engine thread -------------------------------------------------------------------------

  json Tree(ui::Application& app, uint64_t revision) {
    json tree = ui::web::DescribeForms(app);
    tree["revision"] = revision;
    return tree;
  }

  // Runs on the engine thread after a turn of the loop. It builds the texts before taking Mutex,
  // so the lock is held just for moving strings and no stream waits for JSON to be made.
  void AfterTurn(ui::web::WebBackend& backend, const ui::web::TurnReport& report) {
    // With no stream open nothing is built. lastRevision_ then stays behind, which loses nothing,
    // because a new stream asks for the current tree itself.
    if (Streams.load() == 0) return;
    ui::Application* app = RunningApp();
    if (app == nullptr) return;
    std::string tree, frame, gate;
    if (report.Revision != lastRevision_) {
      lastRevision_ = report.Revision;
      tree = Tree(*app, backend.Revision()).dump();
    }
    if (report.Painted) frame = LiveFrameJson(CaptureLiveFrame(Plugin().State, app->Now()));
    if (const SilenceGateSettings now = RunningGate(); PublishedGate != now) {
      PublishedGate = now;
      gate = SilenceGateJson(now).dump();
    }
    // Returning here keeps the counters still and spares the streams a wake-up without news.
    if (tree.empty() && frame.empty() && gate.empty()) return;
    {
      std::lock_guard lock(Mutex);
      if (!tree.empty()) {
        TreeJson = std::move(tree);
        ++TreeSeq;
      }
      if (!frame.empty()) {
        FrameJson = std::move(frame);
        ++FrameSeq;
      }
      if (!gate.empty()) {
        GateJson = std::move(gate);
        ++GateSeq;
      }
    }
    // Notified after the lock is released, so a woken stream does not run straight into a held
    // mutex.
    Changed.notify_all();
  }

  // Saves as Quit saves, when anything Quit would save has changed; the writing is the saver's.
  void SaveNow() {
    if (!Options.SavesSettings || !Saver) return;
    auto now = SettingsAsQuitSaves();
    if (!now) return;
    if (GateChangedHere) WriteSilenceGate(RunningGate(), *now);
    std::string text = now->ToText();
    // Actions that leave the settings as they were, such as switching a control on and off again
    // in one request, cause no write.
    if (text == LastSavedText) return;
    LastSavedText = std::move(text);
    // The store is handed over whole, so the saver's thread works on its own snapshot while the
    // engine goes on changing the state.
    Saver->Save(std::move(now));
  }

  // ---- Server threads -------------------------------------------------------------------------

  // Runs `work` on the engine's thread and waits for its answer.
  std::optional<json> OnEngine(std::function<json(ui::Application&)> work, std::string* error) {
    // Shared between this call and the posted work, because the work may still run after this call
    // has timed out and returned.
    auto promise = std::make_shared<std::promise<json>>();
    std::future<json> answer = promise->get_future();
    const bool posted = Inbox != nullptr && Inbox->Post([promise, work = std::move(work)] {
      // Looked up when the work runs, not when it is posted: the run may have ended in between.
      ui::Application* app = RunningApp();
      if (app == nullptr) return;  // the promise breaks: the engine has stopped
      try {
        promise->set_value(work(*app));
      } catch (...) {
        // An exception from the work travels to the waiting request instead of unwinding through
        // the engine's loop.
        promise->set_exception(std::current_exception());
      }
    });
    if (!posted) {
      *error = "the engine has stopped";
      return std::nullopt;
    }
    // A timeout gives up the answer, not the work: what was posted can still run later. Work
    // passed in must therefore hold copies, not references to the request's locals.
    if (answer.wait_for(Options.EngineTimeout) != std::future_status::ready) {
      *error = "the engine did not answer in time";
      return std::nullopt;
    }
    try {
      return answer.get();
    } catch (const std::future_error&) {
      *error = "the engine has stopped";
    } catch (const std::exception& e) {
      *error = e.what();
    }
    return std::nullopt;
  }

  // The program's own settings (the silence gate) as the engine has them now.
  std::optional<json> CurrentGate(std::string* error) {
    return OnEngine([](ui::Application&) { return SilenceGateJson(RunningGate()); }, error);
  }

  // The open windows as the engine's thread sees them now.
  std::optional<json> CurrentTree(std::string* error) {
    return OnEngine(
        [this](ui::Application& app) {
          // A backend of another kind has no revision to report, so its tree carries 0.
          auto* backend = dynamic_cast<ui::web::WebBackend*>(&app.GetBackend());
          return Tree(app, backend != nullptr ? backend->Revision() : 0);
        },
        error);
  }

  void Refuse(HttpResponse& res, int status, const std::string& message) {
    res.Status = status;
    res.SetHeader("Cache-Control", "no-store");
    res.SetContent("kivrel: " + message + "\n", "text/plain; charset=utf-8");
  }

  // True when the request is refused (and answered).
  bool Gate(const HttpRequest& req, HttpResponse& res) {
    const std::string host = req.Header("Host");
    if (!Access->HostAllowed(host)) {
      // The address is given without the token, since this answer goes to a request whose token
      // has not been checked.
      Refuse(res, 421,
             "this page is served as " + Address(false) + "; the request names '" + host + "'");
      return true;
    }
    const std::string queryToken = req.Param("token");
    // The query parameter serves the first visit; after that the cookie set by the "/" route
    // carries the token.
    if (!Access->TokenAllowed(req.Header("Cookie"), queryToken)) {
      Refuse(res, 403, "open the address with the access token that kivrel printed at start");
      return true;
    }
    // Just POST changes anything, so just POST has its Origin checked. HEAD is let through because
    // httplib answers it from the GET routes.
    if (req.Method == "POST") {
      if (!Access->OriginAllowed(req.Header("Origin"), host)) {
        Refuse(res, 403,
               "changes are taken from the settings page itself only (Origin '" +
                   req.Header("Origin") + "')");
        return true;
      }
    } else if (req.Method != "GET" && req.Method != "HEAD") {
      Refuse(res, 405, "method " + req.Method + " is not served");
      return true;
    }
    return false;
  }

  std::string Address(bool withToken) const {
    std::string host = Options.At.Host;
    // A wildcard host means listening on all addresses and cannot be opened as such, so the
    // machine's name stands in for it, or "localhost" when there is none.
    if (IsWildcardHost(host)) {
      char name[256] = {};
      // One byte less than the buffer is offered, so the zeroed last byte ends the name even if it
      // was cut.
      host = gethostname(name, sizeof name - 1) == 0 && name[0] != '\0' ? name : "localhost";
    }
    std::string url = "http://" + UrlHost(host) + ":" + std::to_string(BoundPort) + "/";
    if (withToken && Access && Access->NeedsToken()) url += "?token=" + Access->Token();
    return url;
  }

  void Stream(const HttpRequest&, HttpResponse& res) {
    // fetch_add returns the count before this stream: the eighth page gets 7 and goes on, the
    // ninth gets 8, takes its count back and is answered 503. Adding first keeps two simultaneous
    // requests from both taking the last place.
    if (Streams.fetch_add(1) >= MaxStreams) {
      Streams.fetch_sub(1);
      SendError(res, 503, "too many pages are open at once");
      return;
    }
    struct Position {
      uint64_t Tree = 0, Frame = 0, Gate = 0;
      bool First = true;
    };
    // The chunk function is called again and again for one response, so its position lives in
    // shared state outside the call.
    auto at = std::make_shared<Position>();
    res.SetHeader("Cache-Control", "no-store");
    res.ContentType = "text/event-stream";
    res.Chunks = [this, at](const HttpChunkWriter& write) {
      std::string out;
      if (at->First) {
        // The current tree first, taken after noting what was published, so nothing newer
        // is missed.
        at->First = false;
        {
          std::lock_guard lock(Mutex);
          // With the counters noted first, a tree published during the query below is at worst
          // sent twice. Noted afterwards, it would count as sent and be missed.
          at->Tree = TreeSeq;
          at->Frame = FrameSeq;
          at->Gate = GateSeq;
        }
        std::string error;
        auto tree = CurrentTree(&error);
        // The gate is asked for only once the tree has come, so a stalled engine costs one timeout
        // here rather than two.
        auto gate = tree ? CurrentGate(&error) : std::nullopt;
        // Returning false ends the stream.
        if (!gate) return false;
        // The retry field sets the browser's reconnect delay to one second. An event ends at a
        // blank line, and dump() without indentation writes no line breaks, so each text fits one
        // data line.
        out = "retry: 1000\nevent: info\ndata: " + Info().dump() +
              "\n\nevent: tree\ndata: " + tree->dump() +
              "\n\nevent: program\ndata: " + gate->dump() + "\n\n";
        return write(out.data(), out.size());
      }
      {
        std::unique_lock lock(Mutex);
        // The predicate is checked before waiting, so something published while the last chunk was
        // being written is sent at once. The one-second limit leads to the keep-alive line below.
        Changed.wait_for(lock, std::chrono::seconds(1), [&] {
          return Stopping || TreeSeq != at->Tree || FrameSeq != at->Frame || GateSeq != at->Gate;
        });
        if (Stopping) return false;
        if (TreeSeq != at->Tree) {
          at->Tree = TreeSeq;
          out += "event: tree\ndata: " + TreeJson + "\n\n";
        }
        // The position jumps to the newest number: a stream that last sent frame 5 and finds
        // FrameSeq at 9 sends frame 9 and skips 6 to 8.
        if (FrameSeq != at->Frame) {
          at->Frame = FrameSeq;
          out += "event: frame\ndata: " + FrameJson + "\n\n";
        }
        if (GateSeq != at->Gate) {
          at->Gate = GateSeq;
          out += "event: program\ndata: " + GateJson + "\n\n";
        }
      }
      // A line that starts with a colon is a comment to the browser. Writing one in quiet times
      // lets a closed connection show up as a failed write, which frees the stream's place.
      if (out.empty()) out = ": still here\n\n";
      // Written after the lock is gone, so a slow client does not hold up AfterTurn.
      return write(out.data(), out.size());
    };
    // Pairs with the fetch_add above; without it the places would run out after eight visits.
    res.Done = [this] { Streams.fetch_sub(1); };
  }

  // Answered without the engine, so it does not wait for a turn of the loop.
  json Info() const {
    return json{{"saves", Options.SavesSettings},
                {"settings", Options.SavesSettings ? Settings.Path().string() : std::string()},
                {"token", Access && Access->NeedsToken()},
                {"ranges", SilenceGateRanges()}};
  }

  void Routes() {
    // The policy lets scripts and styles come from this server's own files only: inline script or
    // style in the page would not run.
    Server->SetDefaultHeaders({
        {"X-Content-Type-Options", "nosniff"},
        {"X-Frame-Options", "DENY"},
        {"Referrer-Policy", "no-referrer"},
        {"Content-Security-Policy",
         "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
         "connect-src 'self'; frame-ancestors 'none'; base-uri 'none'; form-action 'none'"},
    });
    // 1,048,576 bytes at most for a request body.
    Server->SetPayloadMaxLength(1 << 20);
    Server->SetGate([this](const HttpRequest& req, HttpResponse& res) { return Gate(req, res); });

    Server->Get("/api/events",
                [this](const HttpRequest& req, HttpResponse& res) { Stream(req, res); });
    Server->Get("/api/info",
                [this](const HttpRequest&, HttpResponse& res) { SendJson(res, 200, Info()); });
    Server->Get("/api/forms", [this](const HttpRequest&, HttpResponse& res) {
      std::string error;
      auto tree = CurrentTree(&error);
      if (!tree) return SendError(res, 503, error);
      SendJson(res, 200, *tree);
    });
    Server->Get("/api/settings", [this](const HttpRequest&, HttpResponse& res) {
      std::string error;
      // Values and gate are read in one piece of engine work, so both belong to the same moment.
      auto values = OnEngine(
          [](ui::Application&) {
            auto store = SettingsAsQuitSaves();
            return json{{"values", store ? ValuesJson(*store) : json::object()},
                        {"program", SilenceGateJson(RunningGate())}};
          },
          &error);
      if (!values) return SendError(res, 503, error);
      (*values)["saved"] = Options.SavesSettings;
      SendJson(res, 200, *values);
    });
    // The program's own settings by name; the plug-in's are changed through its window's
    // controls only (/api/actions), so the window's rules hold for them.
    Server->Post("/api/settings", [this](const HttpRequest& req, HttpResponse& res) {
      // A prefix test, so "application/json; charset=utf-8" passes too.
      if (req.Header("Content-Type").rfind(JsonType, 0) != 0)
        return SendError(res, 415, "settings are sent as application/json");
      // With exceptions off, a body that does not parse comes back as a discarded value, which the
      // next line turns into a 400.
      const json change = json::parse(req.Body, nullptr, false);
      if (change.is_discarded()) return SendError(res, 400, "the body is not JSON");
      std::string error;
      auto answer = OnEngine(
          [this, change](ui::Application&) {
            // The change is made on a copy, and the engine's gate is set after the whole of it was
            // accepted.
            SilenceGateSettings gate = RunningGate();
            std::string why;
            if (!ApplySilenceGateChange(change, &gate, &why)) return json{{"error", why}};
            ApplySilenceGate(gate, &Plugin().State.Gate);
            GateChangedHere = true;
            SaveNow();
            return json{{"ok", true}, {"program", SilenceGateJson(gate)}};
          },
          &error);
      if (!answer) return SendError(res, 503, error);
      // An "error" member means the engine ran the work and turned the change down, hence 400; 503
      // above means there was no usable answer from the engine.
      if (answer->contains("error")) return SendJson(res, 400, *answer);
      SendJson(res, 200, *answer);
    });
    Server->Post("/api/actions", [this](const HttpRequest& req, HttpResponse& res) {
      if (req.Header("Content-Type").rfind(JsonType, 0) != 0)
        return SendError(res, 415, "actions are sent as application/json");
      json body = json::parse(req.Body, nullptr, false);
      if (body.is_discarded()) return SendError(res, 400, "the body is not JSON");
      // Three forms are taken: {"actions": ...}, a bare list, or a single action object.
      json actions = body.is_object() && body.contains("actions") ? body["actions"] : body;
      if (!actions.is_array() && !actions.is_object())
        return SendError(res, 400, "actions are an object or a list of objects");
      // Not done through OnEngine, because the answer may have to go out before the actions have
      // returned.
      auto promise = std::make_shared<std::promise<ui::web::ActionsResult>>();
      auto answer = promise->get_future();
      const bool posted = Inbox->Post([this, promise, actions] {
        ui::Application* app = RunningApp();
        if (app == nullptr) return;
        bool answered = false;
        // ApplyActions may call the function while it is still at work; the request is then
        // answered as a success. A promise takes one value, so `answered` keeps the result below
        // from being set as a second one.
        const ui::web::ActionsResult result = ui::web::ApplyActions(*app, actions, [&] {
          answered = true;
          promise->set_value(ui::web::ActionsResult{true, {}});
        });
        if (!answered) promise->set_value(result);
        // Saved after the actions have returned, also when the request was answered earlier.
        if (result.Ok) SaveNow();
      });
      if (!posted) return SendError(res, 503, "the engine has stopped");
      if (answer.wait_for(Options.EngineTimeout) != std::future_status::ready)
        return SendError(res, 503, "the engine did not answer in time");
      ui::web::ActionsResult result;
      try {
        result = answer.get();
      } catch (const std::future_error&) {
        return SendError(res, 503, "the engine has stopped");
      }
      if (!result.Ok) return SendError(res, 400, result.Error);
      SendJson(res, 200, json{{"ok", true}});
    });
    Server->Get("/", [this](const HttpRequest& req, HttpResponse& res) {
      if (Access->NeedsToken() && req.HasParam("token")) {
        // The token leaves the address bar; the cookie carries it from now on.
        res.SetHeader("Set-Cookie", Access->SetCookieValue());
        // 303 makes the browser fetch "/" anew with GET, this time with the cookie and without the
        // parameter.
        res.Status = 303;
        res.SetHeader("Location", "/");
        return;
      }
      // Used without a null check, so an asset at "/" must be built in.
      const WebAsset* page = FindWebAsset("/");
      res.SetHeader("Cache-Control", "no-store");
      res.SetContent(std::string(page->Body), std::string(page->ContentType));
    });
    // One path segment without a further slash, so paths under /api/ do not end up here.
    Server->Get(R"(/[A-Za-z0-9_.\-]+)", [](const HttpRequest& req, HttpResponse& res) {
      const WebAsset* asset = FindWebAsset(req.Path);
      if (asset == nullptr) {
        res.Status = 404;
        res.SetContent("kivrel: no such page\n", "text/plain; charset=utf-8");
        return;
      }
      // no-cache lets the browser keep a copy but makes it ask before using it, so files of a
      // newly built program are not hidden by old ones.
      res.SetHeader("Cache-Control", "no-cache");
      res.SetContent(std::string(asset->Body), std::string(asset->ContentType));
    });
  }

 private:
  // Starts at the largest number, so the first turn with an open stream publishes the tree even at
  // revision 0.
  uint64_t lastRevision_ = ~uint64_t(0);
};

WebPage::WebPage(WebPageOptions options, SettingsFile& settings)
    : impl_(std::make_unique<Impl>(std::move(options), settings)) {}

// The listener's thread uses Impl, so it has to end before impl_ is freed.
WebPage::~WebPage() { Stop(); }

std::unique_ptr<ui::Backend> WebPage::MakeBackend() {
  auto backend = std::make_unique<ui::web::WebBackend>();
  impl_->Inbox = backend->SharedInbox();
  backend->SetStopFlag(impl_->Options.Stop);
  ui::web::WebBackend* raw = backend.get();
  // The callback below keeps plain pointers to Impl and the backend, so the page must outlive the
  // backend's last turn.
  Impl* impl = impl_.get();
  backend->SetAfterTurn(
      [impl, raw](const ui::web::TurnReport& report) { impl->AfterTurn(*raw, report); });
  // A frame after every display tick, also one that had nothing new to draw on the window.
  backend->SetShownCount([] { return uint64_t(Plugin().State.DisplayTicks); });
  return backend;
}

bool WebPage::Start(std::string* error) {
  Impl& m = *impl_;
  const Services* services = LoadServices(error);
  if (services == nullptr) return false;
  m.Server = services->MakeHttpServer();
  // What Quit would save at the start counts as saved already, so a first action that changes
  // nothing does not write the file.
  if (auto now = SettingsAsQuitSaves()) m.LastSavedText = now->ToText();
  if (m.Options.SavesSettings) m.Saver = std::make_unique<SettingsSaver>(m.Settings);
  m.Routes();
  const std::string& host = m.Options.At.Host;
  // Port 0 asks the system for a free port; the number it gives is kept in BoundPort for Access
  // and Address.
  if (m.Options.At.Port == 0) {
    m.BoundPort = m.Server->BindToAnyPort(host);
    if (m.BoundPort <= 0) m.BoundPort = 0;
  } else if (m.Server->BindToPort(host, m.Options.At.Port)) {
    m.BoundPort = m.Options.At.Port;
  }
  if (m.BoundPort == 0) {
    *error = "cannot serve the settings page on " + UrlHost(host) + ":" +
             std::to_string(m.Options.At.Port) +
             " (the port is in use, or the address is not one of this machine's)";
    return false;
  }
  // Comes after binding, because it needs the real port, and before the listener starts, because
  // Gate uses Access on the first request. A token is made only when the host is not loopback.
  m.Access = std::make_unique<WebAccess>(host, m.BoundPort, AddressesToAccept(host),
                                         IsLoopbackHost(host) ? "" : MakeAccessToken());
  // Listening blocks until Stop, so it has a thread of its own.
  m.Listener = std::thread([&m] { m.Server->ListenAfterBind(); });
  // Stop must find the server running, or it would not end the listener.
  for (int i = 0; i < 1000 && !m.Server->IsRunning(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

void WebPage::Stop() {
  Impl& m = *impl_;
  {
    // Setting the flag under the lock keeps a stream from checking it just before and then
    // sleeping through the notification.
    std::lock_guard lock(m.Mutex);
    m.Stopping = true;
  }
  m.Changed.notify_all();
  // False when Start failed or never ran, and after an earlier Stop, so the destructor may call
  // Stop again.
  if (m.Listener.joinable()) {
    m.Server->Stop();
    m.Listener.join();
  }
  // What is still pending is written before the program's Quit uses the file again.
  if (m.Saver) m.Saver->Finish();
}

int WebPage::Port() const { return impl_->BoundPort; }
std::string WebPage::Address() const { return impl_->Address(true); }
const std::string& WebPage::Token() const {
  // Gives the returned reference something lasting to point to before Start has made Access.
  static const std::string none;
  return impl_->Access ? impl_->Access->Token() : none;
}

}  // namespace kivrel::host
