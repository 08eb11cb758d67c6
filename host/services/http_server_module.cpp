// The settings page's HTTP server on cpp-httplib.
#include <httplib.h>

#include <memory>
#include <utility>

#include "services_module.h"

namespace kivrel::host {

namespace {

// Copies everything, so handlers do not depend on httplib's types. Headers and parameters become
// lists, in which a repeated name keeps all its values.
HttpRequest Convert(const httplib::Request& req) {
  HttpRequest out;
  out.Method = req.method;
  out.Path = req.path;
  out.Body = req.body;
  out.Headers.assign(req.headers.begin(), req.headers.end());
  out.Params.assign(req.params.begin(), req.params.end());
  return out;
}

void Apply(HttpResponse&& from, httplib::Response& res) {
  res.status = from.Status;
  for (const auto& [name, value] : from.Headers) res.set_header(name, value);
  // A chunk function takes precedence over Body, and Done is used in this branch alone.
  if (from.Chunks) {
    // httplib calls the provider again until it returns false. The offset is ignored because the
    // chunk function keeps its own position.
    res.set_chunked_content_provider(
        from.ContentType,
        [chunks = std::move(from.Chunks)](std::size_t, httplib::DataSink& sink) {
          return chunks(
              [&sink](const char* data, std::size_t size) { return sink.write(data, size); });
        },
        [done = std::move(from.Done)](bool) {
          // Runs when httplib releases the response, whether it ended well or not.
          if (done) done();
        });
  } else if (!from.Body.empty() || !from.ContentType.empty()) {
    res.set_content(from.Body, from.ContentType.c_str());
  }
}

httplib::Server::Handler Wrap(HttpHandler handler) {
  // Each request gets a fresh answer, but the handler is shared and runs on several server threads
  // at once, so state it changes needs its own protection.
  return [handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
    HttpResponse answer;
    handler(Convert(req), answer);
    Apply(std::move(answer), res);
  };
}

class LibraryServer : public HttpServer {
 public:
  void SetDefaultHeaders(std::vector<std::pair<std::string, std::string>> headers) override {
    server_.set_default_headers(httplib::Headers(headers.begin(), headers.end()));
  }
  void SetPayloadMaxLength(std::size_t bytes) override { server_.set_payload_max_length(bytes); }
  void SetGate(HttpGate gate) override {
    server_.set_pre_routing_handler(
        [gate = std::move(gate)](const httplib::Request& req, httplib::Response& res) {
          HttpResponse answer;
          // The two meanings are opposite: false from the gate lets httplib go on to the routes
          // and drops `answer`, while true sends `answer` and no route runs.
          if (!gate(Convert(req), answer)) return httplib::Server::HandlerResponse::Unhandled;
          Apply(std::move(answer), res);
          return httplib::Server::HandlerResponse::Handled;
        });
  }
  void Get(const std::string& pattern, HttpHandler handler) override {
    // The pattern is a regular expression for the whole path, so "/" matches the root alone.
    server_.Get(pattern, Wrap(std::move(handler)));
  }
  void Post(const std::string& pattern, HttpHandler handler) override {
    server_.Post(pattern, Wrap(std::move(handler)));
  }
  int BindToAnyPort(const std::string& host) override { return server_.bind_to_any_port(host); }
  bool BindToPort(const std::string& host, int port) override {
    return server_.bind_to_port(host, port);
  }
  // Blocks the calling thread until Stop.
  bool ListenAfterBind() override { return server_.listen_after_bind(); }
  bool IsRunning() const override { return server_.is_running(); }
  void Stop() override { server_.stop(); }

 private:
  httplib::Server server_;
};

}  // namespace

// Returned as the interface, so callers need nothing of httplib.
std::unique_ptr<HttpServer> MakeLibraryHttpServer() { return std::make_unique<LibraryServer>(); }

}  // namespace kivrel::host
