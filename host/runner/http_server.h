#pragma once
// The HTTP server the settings page runs on, in the few terms the page needs: routes by method
// and path pattern, a gate that sees every request first, whole or streamed answers. The server
// itself is in the services module (services.h); LoadServices()->MakeHttpServer() makes one.
#include <strings.h>

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kivrel::host {

struct HttpRequest {
  std::string Method;
  std::string Path;
  std::string Body;
  std::vector<std::pair<std::string, std::string>> Headers;
  std::vector<std::pair<std::string, std::string>> Params;  // of the query string

  // The first header of that name (names compare without case), or "".
  std::string Header(const std::string& name) const {
    for (const auto& [key, value] : Headers)
      if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
    return {};
  }
  bool HasParam(const std::string& name) const {
    for (const auto& param : Params)
      if (param.first == name) return true;
    return false;
  }
  // The first value of that parameter, or "".
  std::string Param(const std::string& name) const {
    for (const auto& [key, value] : Params)
      if (key == name) return value;
    return {};
  }
};

// Writes part of a streamed answer; false once the client has gone.
using HttpChunkWriter = std::function<bool(const char* data, std::size_t size)>;

struct HttpResponse {
  int Status = 200;
  std::vector<std::pair<std::string, std::string>> Headers;
  std::string ContentType;
  std::string Body;
  // A streamed answer instead of Body: called again and again with the writer until it returns
  // false; Done is called once the stream has ended, however it ended.
  std::function<bool(const HttpChunkWriter&)> Chunks;
  std::function<void()> Done;

  void SetHeader(const std::string& name, const std::string& value) {
    Headers.emplace_back(name, value);
  }
  void SetContent(std::string body, std::string type) {
    Body = std::move(body);
    ContentType = std::move(type);
  }
};

using HttpHandler = std::function<void(const HttpRequest&, HttpResponse&)>;
// True when it has answered the request itself (the routes are then skipped).
using HttpGate = std::function<bool(const HttpRequest&, HttpResponse&)>;

class HttpServer {
 public:
  virtual ~HttpServer() = default;
  // Sent with every answer.
  virtual void SetDefaultHeaders(std::vector<std::pair<std::string, std::string>> headers) = 0;
  virtual void SetPayloadMaxLength(std::size_t bytes) = 0;
  virtual void SetGate(HttpGate gate) = 0;
  // `pattern` is a regular expression the whole path must match.
  virtual void Get(const std::string& pattern, HttpHandler handler) = 0;
  virtual void Post(const std::string& pattern, HttpHandler handler) = 0;
  // The port bound (> 0), or <= 0 when none could be.
  virtual int BindToAnyPort(const std::string& host) = 0;
  virtual bool BindToPort(const std::string& host, int port) = 0;
  // Serves until Stop, on the calling thread.
  virtual bool ListenAfterBind() = 0;
  virtual bool IsRunning() const = 0;
  virtual void Stop() = 0;
};

}  // namespace kivrel::host
