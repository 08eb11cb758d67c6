// The settings page's HTTP interface on a real socket, with the plug-in running on the page's
// backend: settings read and changed through the window's controls, ranges refused, saving as Quit
// saves, the Host, Origin and token checks, the stream, a modal dialog answered from the page, and
// the silence gate changed by name: at once in the engine, saved, refused when wrong.
#include "web_page.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "plugin_host.h"
#include "fakes/recording_port_output.h"
#include "settings_file.h"
#include "settings_names.h"
#include "temp_dir.h"

namespace kivrel::host {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// A request the page must refuse, and what its message must say.
struct Refusal {
  // Sent exactly as written, so a row can hold broken JSON.
  std::string body;
  std::string type;
  int status;
  // Looked for as a part of the answer's "error" text, so a row need not give the whole message.
  std::string says;
};

// The plug-in runs on an engine thread of its own, as in the program (Init, the loop, Quit), and
// the test is the browser: every look at the engine goes through the page.
struct PageFixture : ::testing::Test {
  // Members are destroyed in reverse order, so the folder goes last, after the page and the
  // settings whose file lies in it.
  kivrel_test::TempDir dir;
  // Shared by the page and the plug-in host on the engine thread; both hold on to this object, so
  // it has to outlive them.
  std::unique_ptr<SettingsFile> settings;
  platform::fake::RecordingPortOutput port;
  // Ends the engine loop and is also handed to the page through its options.
  std::atomic<bool> stop{false};
  // Made on the test's thread, but started and stopped on the engine thread.
  std::unique_ptr<WebPage> page;
  std::thread engine;
  std::string hostHeader;
  std::string origin;

  // `named`: settings by name (as `kivrel settings set` takes them) in the file before the run.
  void Start(const std::string& address = "127.0.0.1", std::vector<std::string> named = {}) {
    std::string error;
    settings = SettingsFile::Open(dir / "settings.reg", SettingsFile::Mode::ReadWrite, &error);
    ASSERT_TRUE(settings) << error;
    // Written and saved before the page and the host exist, so the run has these values from its
    // very beginning.
    if (!named.empty()) {
      NamedSettings byName(*settings);
      ASSERT_TRUE(byName.Set(named, &error)) << error;
      ASSERT_TRUE(settings->Save(&error)) << error;
    }
    WebPageOptions options;
    // Port 0 lets the system choose a free one, so that tests do not collide; page->Port() gives
    // the real number after the start.
    options.At = WebAddress{address, 0};
    options.Stop = &stop;
    page = std::make_unique<WebPage>(options, *settings);
    // Carries the outcome of the page's start from the engine thread to the test: an empty string
    // for success, otherwise the reason. The promise is a local captured by reference, which works
    // because Start waits for the value before it returns.
    std::promise<std::string> started;
    auto ready = started.get_future();
    engine = std::thread([this, &started] {
      LinuxPluginHost host(*settings, port);
      // Set before Init, so that the backend is the page's by the time the plug-in is initialised.
      host.SetBackendMaker([this] { return page->MakeBackend(); });
      host.Init();
      host.SetSilenceGate(ReadSilenceGate(*settings));  // as the program starts a run
      host.Render(StreamFrame{});  // the engine on silence, as `kivrel web` runs it
      std::string failure;
      // Started only after the plug-in is initialised and has rendered once, so no request can
      // arrive before there is something to show. If the start fails, the loop is skipped and the
      // thread still goes through Stop and Quit.
      const bool serving = page->Start(&failure);
      started.set_value(serving ? "" : failure);
      // The clock follows real time, as the program's loops do.
      const auto begin = std::chrono::steady_clock::now();
      // The host's clock may already stand above zero. Each round aims at base plus the time
      // passed since `begin`, so with base 15 and 40 ms passed it runs to 55. Sleeping too long in
      // one round is made up in the next and does not add up.
      const uint64_t base = host.Now();
      while (serving && !stop.load()) {
        const auto elapsed = std::chrono::steady_clock::now() - begin;
        host.RunUntil(base +
                      std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
        std::this_thread::sleep_for(1ms);
      }
      // The page stops first, so that no request reaches a plug-in that is quitting.
      page->Stop();
      host.Quit();
    });
    const std::string failure = ready.get();
    ASSERT_EQ(failure, "");
    ASSERT_GT(page->Port(), 0);
    hostHeader = "127.0.0.1:" + std::to_string(page->Port());
    origin = "http://" + hostHeader;
  }

  void TearDown() override {
    // The flag comes before the join, or the loop would never end. The thread must be joined here,
    // because destroying a joinable std::thread terminates the program; if Start gave up before
    // making it, there is nothing to join.
    stop = true;
    if (engine.joinable()) engine.join();
  }

  // Drives nothing itself: it sleeps while the engine thread goes on in real time.
  void RunEngine(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

  // A new client for each request, with a five-second read timeout, so that a page which never
  // answers fails the test instead of hanging it.
  httplib::Client Client() {
    httplib::Client c("127.0.0.1", page->Port());
    c.set_read_timeout(5, 0);
    return c;
  }
  // The right Host is filled in only when the caller gave none, which lets a test send a wrong
  // one.
  httplib::Result Get(const std::string& path, httplib::Headers headers = {}) {
    if (!headers.count("Host")) headers.emplace("Host", hostHeader);
    return Client().Get(path, headers);
  }
  // Fills in Host and Origin in the same way. A test of a missing Origin cannot use this method,
  // because the right one would be added.
  httplib::Result Post(const std::string& body, httplib::Headers headers = {}) {
    if (!headers.count("Host")) headers.emplace("Host", hostHeader);
    if (!headers.count("Origin")) headers.emplace("Origin", origin);
    return Client().Post("/api/actions", headers, body, "application/json");
  }
  // The plug-in's own settings, the "values" part of the answer; Gate reads the "program" part of
  // the same answer.
  json Settings(httplib::Headers headers = {}) {
    auto r = Get("/api/settings", std::move(headers));
    EXPECT_TRUE(r && r->status == 200);
    return r ? json::parse(r->body)["values"] : json();
  }
  // What the file on disk holds, once it holds `want` (or after five seconds).
  uint32_t SavedOnce(const std::string& name, uint32_t want) {
    // 500 looks 10 ms apart. The last value read is returned even when it is not the wanted one,
    // so the failing check shows what the file held.
    uint32_t v = Saved(name);
    for (int i = 0; i < 500 && v != want; ++i) {
      RunEngine(10);
      v = Saved(name);
    }
    return v;
  }
  // Opens the file anew at each call, so it sees what has reached the disk and not what the engine
  // holds in memory. A missing file, key or value all give 0xDEAD.
  uint32_t Saved(const std::string& name, const std::string& keyPath = "\\KivrelByTorvan") {
    std::string error;
    auto file = SettingsFile::Open(dir / "settings.reg", SettingsFile::Mode::ReadOnly, &error);
    auto key = file ? file->OpenKey(keyPath, false) : nullptr;
    return key ? key->ReadDword(name).value_or(0xDEAD) : 0xDEAD;
  }
  // The silence gate's values in the program's own key of the file: SilenceGate, SilenceLevel,
  // SilenceAfter (0xDEAD for a missing one).
  std::vector<uint32_t> SavedGate() {
    std::vector<uint32_t> v;
    for (const char* name : {"SilenceGate", "SilenceLevel", "SilenceAfter"})
      v.push_back(Saved(name, "\\kivrel"));
    return v;
  }
  // Host and Origin are right, so the refusal can only come from the path, the body or its type.
  // The ASSERT leaves just this function, and a caller's loop goes on with its next row.
  void ExpectRefused(const std::string& path, const Refusal& r) {
    auto res = Client().Post(path, {{"Host", hostHeader}, {"Origin", origin}}, r.body, r.type);
    ASSERT_TRUE(res) << r.body;
    EXPECT_EQ(res->status, r.status) << r.body;
    EXPECT_NE(json::parse(res->body)["error"].get<std::string>().find(r.says), std::string::npos)
        << path << " " << r.body << " -> " << res->body;
  }
  httplib::Result PostSettings(const std::string& body,
                               const std::string& type = "application/json") {
    return Client().Post("/api/settings", {{"Host", hostHeader}, {"Origin", origin}}, body, type);
  }
  json Gate() {
    auto r = Get("/api/settings");
    EXPECT_TRUE(r && r->status == 200);
    return r ? json::parse(r->body)["program"] : json();
  }
};

// The stream read on a thread of its own, as a page reads it: the live frames' clock and lamp
// byte, and the gate events.
class StreamReader {
 public:
  struct Frame {
    uint64_t T;
    int Lamp;
  };
  // The port and host are copied, since the thread outlives the constructor's arguments. It starts
  // in the constructor's body, when the members declared after thread_ exist; started from the
  // initialiser list it could use the mutex and the vectors before they are built.
  StreamReader(int port, const std::string& host) {
    thread_ = std::thread([this, port, host] {
      httplib::Client c("127.0.0.1", port);
      c.set_read_timeout(5, 0);
      std::string seen;
      c.Get("/api/events", {{"Host", host}}, [&](const char* data, std::size_t n) {
        // A chunk may end in the middle of an event or hold several. Whole events, which end in a
        // blank line, are taken off the front, and the rest waits in `seen` for the next chunk.
        seen.append(data, n);
        for (std::size_t end; (end = seen.find("\n\n")) != std::string::npos;) {
          const std::string event = seen.substr(0, end);
          seen.erase(0, end + 2);
          const std::size_t data = event.find("data: ");
          // An event without data has nothing to record.
          if (data == std::string::npos) continue;
          const json body = json::parse(event.substr(data + 6), nullptr, false);
          std::lock_guard lock(mutex_);
          if (event.rfind("event: frame", 0) == 0)
            frames_.push_back(Frame{body["t"].get<uint64_t>(), body["lamp"].get<int>()});
          else if (event.rfind("event: program", 0) == 0)
            gates_.push_back(body);
        }
        // Returning false ends the request, so the flag is noticed when the next chunk arrives.
        return !done_.load();
      });
    });
  }
  // The flag must be set before the join. The live frames bring the next chunk soon, so a reader
  // should be destroyed while the page is still serving, as happens to one local to a test, which
  // goes before TearDown.
  ~StreamReader() {
    done_ = true;
    thread_.join();
  }
  // A copy made under the lock, so the caller can walk through it while the thread adds more.
  // Frames are only ever appended, so an index into one copy means the same frame in a later one.
  std::vector<Frame> Frames() {
    std::lock_guard lock(mutex_);
    return frames_;
  }
  std::vector<json> Gates() {
    std::lock_guard lock(mutex_);
    return gates_;
  }
  // Waits (five seconds at most) until a frame satisfies `want`; its index, or -1.
  template <typename F>
  int WaitForFrame(F want, std::size_t from = 0) {
    // Each round takes a new copy and searches it from `from`, so frames that arrived before that
    // index cannot satisfy the wait.
    for (int i = 0; i < 500; ++i) {
      const std::vector<Frame> f = Frames();
      for (std::size_t k = from; k < f.size(); ++k)
        if (want(f[k])) return static_cast<int>(k);
      std::this_thread::sleep_for(10ms);
    }
    return -1;
  }

 private:
  std::thread thread_;
  std::atomic<bool> done_{false};
  // Guards frames_ and gates_, which the reading thread fills and the test copies.
  std::mutex mutex_;
  std::vector<Frame> frames_;
  std::vector<json> gates_;
};

// What the page reports for the gate when the file holds none of its values.
const json GateOff = {{"silence.gate", false}, {"silence.level", 5}, {"silence.after", 1000}};

TEST_F(PageFixture, SettingsAreReadAndChangedThroughTheWindowsControlsAndSaved) {
  Start();
  EXPECT_EQ(Settings()["Duration"], 0) << "first run";
  EXPECT_EQ(Saved("Duration"), 0u);
  // Actions may come as a list under "actions", as here, as a single object, as further down, or
  // as a bare array, as in the port dialog's test.
  auto r = Post(R"({"actions":[{"form":"Form1","control":"TrackBar1","action":"position",
                                "value":300}]})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200) << r->body;
  EXPECT_EQ(Settings()["Duration"], 300);
  auto forms = json::parse(Get("/api/forms")->body);
  EXPECT_EQ(forms["forms"][0]["name"], "Form1");
  // The new position must also show in the caption of a label, which proves that the plug-in's own
  // handler ran and not just that a value was stored.
  EXPECT_NE(forms.dump().find(R"("caption":"300")"), std::string::npos) << "Label1 follows";
  EXPECT_EQ(SavedOnce("Duration", 300), 300u) << "saved without waiting for the end of the run";

  // The effects list: the inversion mark (on at first run), as a click on it.
  ASSERT_EQ(Settings()["EffectInversion"], 1);
  // A toggle turns the mark over rather than setting it, so the check above that it is 1 is what
  // makes 0 the right result.
  r = Post(R"({"form":"Form1","control":"CheckListBox1","action":"toggle","index":3})");
  EXPECT_EQ(r->status, 200) << r->body;
  EXPECT_EQ(Settings()["EffectInversion"], 0);
  EXPECT_EQ(SavedOnce("EffectInversion", 0), 0u);
}

TEST_F(PageFixture, ValuesOutOfRangeAndBadRequestsAreRefusedWithAClearMessage) {
  Start();
  // Each row breaks one rule: a value above the range, one below a range that starts at 1, an item
  // that does not exist, a read-only control, broken JSON, and a good action under the wrong
  // content type.
  const Refusal rows[] = {
      {R"({"form":"Form1","control":"TrackBar1","action":"position","value":600})",
       "application/json", 400, "TrackBar1: position 600 is outside 0..500"},
      {R"({"form":"Form1","control":"TrackBar6","action":"position","value":0})",
       "application/json", 400, "TrackBar6: position 0 is outside 1..30"},
      {R"({"form":"Form1","control":"RadioGroup4","action":"select","index":3})",
       "application/json", 400, "RadioGroup4: item 3 does not exist (items 0..2)"},
      {R"({"form":"Form1","control":"Edit1","action":"text","value":"50"})", "application/json",
       400, "Edit1 is read-only"},
      {R"({"form":"Form1","control":"TrackBar1",)", "application/json", 400, "not JSON"},
      {R"({"form":"Form1","control":"TrackBar1","action":"position","value":1})", "text/plain", 415,
       "application/json"},
  };
  for (const Refusal& r : rows) ExpectRefused("/api/actions", r);
  // The last row would have set Duration to 1 if its type had been overlooked.
  EXPECT_EQ(Settings()["Duration"], 0) << "nothing changed";
}

// 421 is HTTP's "Misdirected Request". The right address with the next port, or with no port, is
// refused just like a foreign name.
TEST_F(PageFixture, TheHostHeaderMustNameThisServer) {
  Start();
  const std::string port = std::to_string(page->Port());
  struct Row {
    std::string host;
    int status;
  } rows[] = {{"127.0.0.1:" + port, 200},
              {"localhost:" + port, 200},
              {"attacker.example:" + port, 421},
              {"127.0.0.1:" + std::to_string(page->Port() + 1), 421},
              {"127.0.0.1", 421}};
  for (const Row& r : rows) {
    auto res = Get("/api/info", {{"Host", r.host}});
    ASSERT_TRUE(res) << r.host;
    EXPECT_EQ(res->status, r.status) << r.host;
  }
  // Host and Origin agree with each other here, so the refusal must come from the Host check: 421
  // and not the 403 of a wrong origin.
  auto res =
      Post(R"({"form":"Form1","control":"TrackBar1","action":"position","value":5})",
           {{"Host", "attacker.example:" + port}, {"Origin", "http://attacker.example:" + port}});
  EXPECT_EQ(res->status, 421);
  EXPECT_EQ(Settings()["Duration"], 0);
}

TEST_F(PageFixture, ChangesAreTakenFromThePagesOwnOriginOnly) {
  Start();
  const std::string action =
      R"({"form":"Form1","control":"TrackBar1","action":"position","value":7})";
  // The empty entry stands for a request with no Origin header at all. The last one differs from
  // the page's origin in the scheme alone.
  for (const std::string& bad : {std::string(""), std::string("http://attacker.example"),
                                 std::string("null"), "https://" + hostHeader}) {
    httplib::Headers headers{{"Host", hostHeader}};
    if (!bad.empty()) headers.emplace("Origin", bad);
    auto res = Client().Post("/api/actions", headers, action, "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 403) << "Origin '" << bad << "'";
  }
  EXPECT_EQ(Settings()["Duration"], 0);
  // The same action with the right origin goes through, so the refusals above were not due to its
  // content.
  EXPECT_EQ(Post(action)->status, 200);
  EXPECT_EQ(Settings()["Duration"], 7);
}

TEST_F(PageFixture, OffLoopbackTheTokenIsNeededOnceThenTheCookieCarriesIt) {
  // The requests still arrive over loopback, yet they need the token: what counts is the address
  // the page is bound to, not where the browser is.
  Start("0.0.0.0");
  const std::string token = page->Token();
  ASSERT_EQ(token.size(), 32u);
  EXPECT_NE(page->Address().find("?token=" + token), std::string::npos);
  EXPECT_EQ(Get("/")->status, 403);
  EXPECT_EQ(Get("/api/settings")->status, 403);
  EXPECT_EQ(Get("/?token=" + std::string(32, '0'))->status, 403);
  // The client does not follow redirects by default, so the 303 and its cookie can be looked at
  // here.
  auto first = Get("/?token=" + token);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 303);
  EXPECT_EQ(first->get_header_value("Location"), "/") << "the token leaves the address bar";
  const std::string cookie = first->get_header_value("Set-Cookie");
  EXPECT_NE(cookie.find("kivrel_token_" + std::to_string(page->Port()) + "=" + token),
            std::string::npos);
  EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
  EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos);
  // A browser sends back only the name and value, so the attributes after the first semicolon are
  // cut off.
  const std::string jar = cookie.substr(0, cookie.find(';'));
  EXPECT_EQ(Get("/", {{"Cookie", jar}})->status, 200);
  EXPECT_EQ(Get("/api/settings", {{"Cookie", jar}})->status, 200);
  EXPECT_EQ(Get("/api/settings", {{"Cookie", jar + "0"}})->status, 403);
  // The cookie replaces the token, not the origin check; Post adds the right Origin.
  auto res = Post(R"({"form":"Form1","control":"TrackBar1","action":"position","value":9})",
                  {{"Cookie", jar}});
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(Settings({{"Cookie", jar}})["Duration"], 9);
}

TEST_F(PageFixture, OnlyThePagesOwnFilesAreServed) {
  Start();
  auto page1 = Get("/");
  ASSERT_TRUE(page1);
  EXPECT_EQ(page1->status, 200);
  EXPECT_NE(page1->body.find("<script src=\"/page.js\">"), std::string::npos);
  // With default-src 'none' the browser loads nothing that the policy does not list.
  EXPECT_NE(page1->get_header_value("Content-Security-Policy").find("default-src 'none'"),
            std::string::npos);
  EXPECT_EQ(Get("/page.js")->get_header_value("Content-Type"), "text/javascript; charset=utf-8");
  // Climbing paths, plain and percent-encoded (%2e is a dot), and names of real files outside the
  // page's own: each must end in 404.
  for (const char* path : {"/../CMakeLists.txt", "/etc/passwd", "/%2e%2e/%2e%2e/etc/passwd",
                           "/page.js/../../settings.reg", "/settings.reg", "/web/page.js"}) {
    auto res = Get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 404) << path;
  }
  // A known path with a method it does not take gives 405, unlike an unknown path.
  EXPECT_EQ(Client().Delete("/api/actions", {{"Host", hostHeader}, {"Origin", origin}})->status,
            405);
}

TEST_F(PageFixture, TheStreamSendsTheControlsThenLiveFrames) {
  Start();
  std::string seen;
  auto res =
      Client().Get("/api/events", {{"Host", hostHeader}}, [&](const char* data, std::size_t n) {
        // The receiver keeps asking for more until one whole frame event, up to its blank line,
        // has arrived; returning false then ends a stream that has no end of its own.
        seen.append(data, n);
        const std::size_t at = seen.find("event: frame");
        return at == std::string::npos || seen.find("\n\n", at) == std::string::npos;
      });
  // The first place of each event is compared: a page gets the info, the controls and the gate
  // before the first frame that relies on them.
  const std::size_t info = seen.find("event: info"), tree = seen.find("event: tree"),
                    gate = seen.find("event: program"), frame = seen.find("event: frame");
  ASSERT_NE(frame, std::string::npos) << seen.substr(0, 200);
  EXPECT_LT(info, tree);
  EXPECT_LT(tree, gate);
  EXPECT_LT(gate, frame);
  // Six is the length of "data: "; the JSON then runs to the end of the line.
  const std::size_t gateData = seen.find("data: ", gate) + 6;
  EXPECT_EQ(json::parse(seen.substr(gateData, seen.find('\n', gateData) - gateData)), GateOff);
  const std::size_t data = seen.find("data: ", frame) + 6;
  const json f = json::parse(seen.substr(data, seen.find('\n', data) - data));
  // Base64 turns 3 bytes into 4 characters: 576 / 3 * 4 = 768, with no padding.
  EXPECT_EQ(f["bars"].get<std::string>().size(), 768u) << "576 values in base64";
  EXPECT_EQ(f["bandFrom"].size(), 8u);
  EXPECT_TRUE(f["graphics"].get<bool>());
}

// Browsers that ask for the stream and never read it: their frames pile up and are dropped, while
// a page that reads sees the engine's clock keep pace with real time.
TEST_F(PageFixture, AStalledBrowserNeverSlowsTheEngine) {
  Start();
  std::vector<int> stalled;
  for (int i = 0; i < 4; ++i) {
    // Plain sockets, because an HTTP client would read the answer, and these must leave it unread.
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    const int small = 1024;
    // A small receive buffer, set before connecting, fills sooner and so brings the page to the
    // point where it cannot send any more.
    setsockopt(s, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(page->Port()));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    const std::string request = "GET /api/events HTTP/1.1\r\nHost: " + hostHeader + "\r\n\r\n";
    ASSERT_EQ(send(s, request.data(), request.size(), 0), ssize_t(request.size()));
    stalled.push_back(s);
  }
  std::this_thread::sleep_for(1500ms);  // long enough for their buffers to fill
  std::vector<uint64_t> times;
  std::vector<std::chrono::steady_clock::time_point> arrivals;
  std::string seen;
  const auto start = std::chrono::steady_clock::now();
  Client().Get("/api/events", {{"Host", hostHeader}}, [&](const char* data, std::size_t n) {
    seen.append(data, n);
    for (std::size_t at; (at = seen.find("event: frame\ndata: ")) != std::string::npos;) {
      const std::size_t end = seen.find("\n\n", at);
      // The event's end has not arrived yet, so its text stays in `seen` until the next chunk.
      if (end == std::string::npos) break;
      // "event: frame", its line break and "data: " are 12 + 1 + 6 = 19 characters.
      const std::size_t from = at + 19;
      times.push_back(json::parse(seen.substr(from, end - from))["t"].get<uint64_t>());
      arrivals.push_back(std::chrono::steady_clock::now());
      seen.erase(0, end + 2);
    }
    // A second of frames at least; on a loaded machine the reader itself may be slow to get
    // its twenty, so it reads on for them (for ten seconds at most).
    const auto read = std::chrono::steady_clock::now() - start;
    return read < 1000ms || (times.size() < 20 && read < 10s);
  });
  // Held open until the measurement is over, so that the stalled connections weigh on the page the
  // whole time.
  for (int s : stalled) close(s);
  ASSERT_GE(times.size(), 20u) << "frames come at the display's rate (15 ms)";
  const auto wall =
      std::chrono::duration_cast<std::chrono::milliseconds>(arrivals.back() - arrivals.front());
  // Both spans run from the first frame read to the last. If 1000 ms passed on the wall, the
  // engine must have gone more than 850; the 150 ms allow for delay in delivery.
  const int64_t engine = int64_t(times.back() - times.front());
  EXPECT_GT(engine, wall.count() - 150)
      << "the engine's clock kept pace: " << engine << " ms while " << wall.count() << " ms passed";
}

TEST_F(PageFixture, ThePortDialogOpensOnThePageAndItsAnswerIsSaved) {
  Start();
  EXPECT_EQ(Settings()["Data"], 0x378);
  // The click opens a modal dialog that waits for its answer, so the page has to reply to this
  // request before the click's handler has returned.
  auto res = Post(R"({"form":"Form1","control":"SpeedButton2","action":"click"})");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200) << "answered although the dialog now waits";
  const json forms = json::parse(Get("/api/forms")->body)["forms"];
  ASSERT_EQ(forms.size(), 2u);
  EXPECT_EQ(forms[1]["name"], "Form3");
  EXPECT_TRUE(forms[1]["modal"].get<bool>());
  EXPECT_TRUE(forms[0]["disabled"].get<bool>());
  res = Post(R"({"form":"Form1","control":"TrackBar1","action":"position","value":3})");
  EXPECT_EQ(res->status, 400) << "the main window waits for the dialog";
  // The actions of one request run in order: item 1 is chosen first and the button then closes the
  // dialog with it. The other way round, the choice would find no dialog.
  res = Post(R"([{"form":"Form3","control":"RadioGroup1","action":"select","index":1},
                 {"form":"Form3","control":"Button1","action":"click"}])");
  EXPECT_EQ(res->status, 200) << res->body;
  EXPECT_EQ(Settings()["Data"], 0x278);
  // One form left means that the dialog has closed.
  EXPECT_EQ(json::parse(Get("/api/forms")->body)["forms"].size(), 1u);
  EXPECT_EQ(SavedOnce("Data", 0x278), 0x278u);
}

// On silence the level effect in shadow lights every lamp (no bin reaches the curve, and the
// bar's lamps are the dark ones), so the gate's darkness is seen in the live frames.
TEST_F(PageFixture, TheSilenceGateChangedByNameDarkensTheLampsAfterItsTimeAndIsSaved) {
  Start("127.0.0.1", {"effect.level=on", "level.light=shadow"});
  EXPECT_EQ(Gate(), GateOff);
  // The defaults are reported without being written: the keys appear in the file only after a
  // change.
  EXPECT_EQ(SavedGate(), std::vector<uint32_t>(3, 0xDEAD)) << "nothing of the gate stored";
  StreamReader stream(page->Port(), hostHeader);
  // Seen lit first, so that the darkness later can be put down to the gate.
  ASSERT_GE(stream.WaitForFrame([](const StreamReader::Frame& f) { return f.Lamp == 0xFF; }), 0)
      << "every lamp lit on silence without the gate";

  // The engine's time of the latest frame before the change, a lower bound for the moment the gate
  // was switched on.
  const uint64_t before = stream.Frames().back().T;
  auto r = PostSettings(R"({"silence.gate":true,"silence.level":12,"silence.after":300})");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  const json on = {{"silence.gate", true}, {"silence.level", 12}, {"silence.after", 300}};
  EXPECT_EQ(json::parse(r->body)["program"], on);
  EXPECT_EQ(Gate(), on) << "the engine has it at once";
  // The number of frames so far is the index of the next one, so only frames received after the
  // answer are searched.
  const std::size_t answered = stream.Frames().size();
  const int dark =
      stream.WaitForFrame([](const StreamReader::Frame& f) { return f.Lamp == 0; }, answered);
  ASSERT_GE(dark, 0) << "the lamps go dark";
  // Some more frames after the first dark one, so that lamps coming on again would be noticed.
  RunEngine(100);
  // The change came after `before` and before the frame `answered` was painted.
  const std::vector<StreamReader::Frame> frames = stream.Frames();
  // The change lies between `before` and this frame, which leaves a gap that is not judged. With
  // 1000 and 1030, frames before 1300 must be lit, those after 1330 dark, and those between may be
  // either. It was silent long before, so the 300 ms are seen to count from the change.
  const uint64_t firstAfter = frames[answered].T;
  for (std::size_t k = answered; k < frames.size(); ++k) {
    if (frames[k].T < before + 300) {
      EXPECT_EQ(frames[k].Lamp, 0xFF) << "lit through the quiet time, at " << frames[k].T;
    }
    if (frames[k].T > firstAfter + 300) {
      EXPECT_EQ(frames[k].Lamp, 0) << "dark once the time has passed, at " << frames[k].T;
    }
  }
  EXPECT_GT(frames.back().T, firstAfter + 300);

  const std::vector<uint32_t> saved{1, 12, 300};
  // The file is written some time after the answer, so it is looked at for up to five seconds.
  for (int i = 0; i < 500 && SavedGate() != saved; ++i) RunEngine(10);
  EXPECT_EQ(SavedGate(), saved) << "saved without waiting for the end of the run";
  EXPECT_EQ(Saved("EffectLevel"), 1u) << "the plug-in's values stay";
  bool told = false;
  // The stream also sends the gate's state when it opens, still the old one here, so the new state
  // is looked for among all the gate events.
  for (const json& g : stream.Gates()) told = told || g == on;
  EXPECT_TRUE(told) << "the stream tells open pages";

  // Switched off: the lamps follow the effects again at once.
  r = PostSettings(R"({"silence.gate":"off"})");
  ASSERT_EQ(r->status, 200) << r->body;
  EXPECT_GE(stream.WaitForFrame([](const StreamReader::Frame& f) { return f.Lamp == 0xFF; },
                                stream.Frames().size()),
            0);
  const std::vector<uint32_t> off{0, 12, 300};
  for (int i = 0; i < 500 && SavedGate() != off; ++i) RunEngine(10);
  EXPECT_EQ(SavedGate(), off);
}

TEST_F(PageFixture, AWrongGateSettingIsRefusedWithAClearMessageAndChangesNothing) {
  Start();
  // The numbers lie just outside their ranges, 0..250 and 0..60000. The messages quote a value as
  // it was sent, whatever its JSON type, so a fraction, a word, null and an array all come back
  // readable.
  const Refusal rows[] = {
      {R"({"silence.level":251})", "application/json", 400,
       "silence.level wants a whole number 0..250, not '251'"},
      {R"({"silence.level":-1})", "application/json", 400,
       "silence.level wants a whole number 0..250, not '-1'"},
      {R"({"silence.after":60001})", "application/json", 400,
       "silence.after wants a whole number 0..60000 ms, not '60001'"},
      {R"({"silence.after":12.5})", "application/json", 400,
       "silence.after wants a whole number 0..60000 ms, not '12.5'"},
      {R"({"silence.after":"soon"})", "application/json", 400,
       "silence.after wants a whole number 0..60000 ms, not 'soon'"},
      {R"({"silence.level":null})", "application/json", 400,
       "silence.level wants a whole number 0..250, not 'null'"},
      {R"({"silence.gate":"maybe"})", "application/json", 400,
       "silence.gate wants on or off, not 'maybe'"},
      {R"({"silence.gate":[true]})", "application/json", 400,
       "silence.gate wants on or off, not '[true]'"},
      // One wrong value and nothing of the change is taken.
      {R"({"silence.gate":true,"silence.level":20,"silence.after":99999})", "application/json", 400,
       "silence.after wants a whole number 0..60000 ms, not '99999'"},
      {R"({"hold":100})", "application/json", 400,
       "hold is the plug-in's own setting: it is changed through its window's control"},
      {R"({"silence.level=20":1})", "application/json", 400, "unknown setting 'silence.level=20'"},
      {R"({})", "application/json", 400, "no setting was named"},
      {R"([{"silence.gate":true}])", "application/json", 400,
       "settings are sent as an object of names and values"},
      {R"({"silence.gate":)", "application/json", 400, "not JSON"},
      {R"({"silence.gate":true})", "text/plain", 415, "application/json"},
  };
  for (const Refusal& r : rows) ExpectRefused("/api/settings", r);
  // Changes come from the page's own origin only, as every other change.
  auto res = Client().Post("/api/settings", {{"Host", hostHeader}, {"Origin", "http://evil"}},
                           R"({"silence.gate":true})", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 403);
  EXPECT_EQ(Gate(), GateOff) << "nothing changed";
  EXPECT_EQ(Settings()["Duration"], 0);
  // Time for a save to reach the disk; without the wait, the check that nothing was written could
  // pass too early.
  RunEngine(100);
  EXPECT_EQ(SavedGate(), std::vector<uint32_t>(3, 0xDEAD)) << "nothing saved";

  // The words `kivrel settings set` takes are taken here too.
  res = PostSettings(R"({"SILENCE.GATE":"yes","silence.level":"0x10","silence.after":"+250"})");
  ASSERT_EQ(res->status, 200) << res->body;
  EXPECT_EQ(Gate(), (json{{"silence.gate", true}, {"silence.level", 16}, {"silence.after", 250}}));
}

}  // namespace
}  // namespace kivrel::host
