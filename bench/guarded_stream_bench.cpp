// What the limits of web/guarded_connection cost: requests read through GuardedStream
// against the same requests read through a plain stream that does what the HTTP library's
// own socket stream does (wait for readability, recv through a 4 KiB buffer). A writer
// thread keeps a socket pair full of requests; each iteration reads one request the way
// the library's parser does: the header section a byte at a time, then the body in
// 4 KiB reads. The run ends with the ratios of the two throughputs and of the CPU time
// per request, measured in the same run.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <thread>

#include "web/guarded_connection.h"

namespace vorn {
namespace {

// The library's socket stream, as far as reading goes.
class PlainStream : public httplib::Stream {
 public:
  explicit PlainStream(int sock) : sock_(sock) {}
  bool is_readable() const override {
    pollfd fd{sock_, POLLIN, 0};
    return ::poll(&fd, 1, 5000) > 0;
  }
  bool is_writable() const override { return true; }
  ssize_t read(char* ptr, size_t size) override {
    if (begin_ < end_) {
      size_t n = std::min(size, end_ - begin_);
      std::memcpy(ptr, buffer_ + begin_, n);
      begin_ += n;
      return static_cast<ssize_t>(n);
    }
    if (!is_readable()) return -1;
    if (size >= sizeof buffer_) return ::recv(sock_, ptr, size, 0);
    ssize_t got = ::recv(sock_, buffer_, sizeof buffer_, 0);
    if (got <= 0) return got;
    begin_ = 0;
    end_ = static_cast<size_t>(got);
    return read(ptr, size);
  }
  ssize_t write(const char*, size_t) override { return -1; }
  void get_remote_ip_and_port(std::string&, int&) const override {}
  void get_local_ip_and_port(std::string&, int&) const override {}
  socket_t socket() const override { return sock_; }

 private:
  int sock_;
  char buffer_[4096];
  size_t begin_ = 0;
  size_t end_ = 0;
};

// A form's POST: 16 header lines and a body of `body` bytes.
std::string Request(size_t body) {
  std::string request = "POST /form/%D0%97%D0%B0%D0%BA%D0%B0%D0%B7/17 HTTP/1.1\r\nHost: 127.0.0.1:8080\r\n";
  for (int i = 0; i < 14; ++i) request += "X-Header-" + std::to_string(i) + ": " + std::string(40, 'v') + "\r\n";
  request += "Content-Length: " + std::to_string(body) + "\r\n\r\n";
  return request + std::string(body, 'b');
}

// Keeps one end of a socket pair supplied with requests until the other end is closed.
struct Supply {
  int reader = -1;
  int writer = -1;
  std::thread thread;

  explicit Supply(const std::string& request) {
    int pair[2];
    ::socketpair(AF_UNIX, SOCK_STREAM, 0, pair);
    reader = pair[0];
    writer = pair[1];
    thread = std::thread([this, request] {
      while (true) {
        size_t sent = 0;
        while (sent < request.size()) {
          ssize_t n = ::send(writer, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
          if (n <= 0) return;
          sent += static_cast<size_t>(n);
        }
      }
    });
  }
  ~Supply() {
    ::shutdown(reader, SHUT_RDWR);
    thread.join();
    ::close(reader);
    ::close(writer);
  }
};

// Reads one request from `stream`; false when the stream failed.
bool ReadRequest(httplib::Stream& stream, size_t body) {
  char byte = 0;
  int ends = 0;  // how much of "\r\n\r\n" has been seen
  while (ends < 4) {
    if (stream.read(&byte, 1) != 1) return false;
    ends = (byte == "\r\n\r\n"[ends]) ? ends + 1 : (byte == '\r' ? 1 : 0);
  }
  char chunk[CPPHTTPLIB_RECV_BUFSIZ];
  while (body > 0) {
    ssize_t n = stream.read(chunk, std::min(body, sizeof chunk));
    if (n <= 0) return false;
    body -= static_cast<size_t>(n);
  }
  return true;
}

template <class StreamType>
void ReadRequests(benchmark::State& state) {
  const size_t body = static_cast<size_t>(state.range(0));
  const std::string request = Request(body);
  Supply supply(request);
  StreamType stream(supply.reader);
  for (auto _ : state) {
    if constexpr (std::is_same_v<StreamType, web::GuardedStream>) stream.StartRequest();
    if (!ReadRequest(stream, body)) {
      state.SkipWithError("the request could not be read");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * request.size()));
}

void BM_PlainStream(benchmark::State& state) { ReadRequests<PlainStream>(state); }
void BM_GuardedStream(benchmark::State& state) { ReadRequests<web::GuardedStream>(state); }
BENCHMARK(BM_PlainStream)->Arg(0)->Arg(4096)->Arg(1 << 20)->UseRealTime();
BENCHMARK(BM_GuardedStream)->Arg(0)->Arg(4096)->Arg(1 << 20)->UseRealTime();

// Prints the runs as usual, then for each body size the guarded stream's throughput and CPU
// time per request as shares of the plain one's.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // With repetitions, the means stand for the runs.
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "mean") continue;
      std::string name = run.benchmark_name();
      size_t slash = name.find('/');
      std::string size = slash == std::string::npos ? "" : name.substr(slash + 1, name.find('/', slash + 1) - slash - 1);
      double bytes = run.counters.count("bytes_per_second") ? double(run.counters.at("bytes_per_second")) : 0;
      (name.starts_with("BM_Guarded") ? guarded_ : plain_)[size] = {bytes, run.GetAdjustedCPUTime()};
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const auto& [size, plain] : plain_) {
      auto guarded = guarded_.find(size);
      if (guarded == guarded_.end() || plain.bytes <= 0 || guarded->second.cpu <= 0) continue;
      std::cout << "body " << size << " bytes: guarded/plain throughput " << guarded->second.bytes / plain.bytes
                << ", CPU time per request guarded/plain " << guarded->second.cpu / plain.cpu << "\n";
    }
  }

 private:
  struct Figures {
    double bytes = 0;  // per second of real time
    double cpu = 0;    // CPU time per request
  };
  std::map<std::string, Figures> plain_;
  std::map<std::string, Figures> guarded_;
};

}  // namespace
}  // namespace vorn

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  vorn::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}
