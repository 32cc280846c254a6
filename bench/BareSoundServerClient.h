#pragma once

#include <cstdint>
#include <string>

struct pa_context;
struct pa_mainloop;

namespace echomesh {

// The least a client can do to load a module: libpulse's own loop, no snapshot, no checks.
// What the server spends on a load is measured through it.
class BareSoundServerClient {
  public:
    explicit BareSoundServerClient(const std::string& server);
    ~BareSoundServerClient();
    BareSoundServerClient(const BareSoundServerClient&) = delete;
    BareSoundServerClient& operator=(const BareSoundServerClient&) = delete;

    // Gives the module's index; throws when the server refuses.
    std::uint32_t loadModule(const std::string& name, const std::string& arguments);
    void unloadModule(std::uint32_t module);
    void setDefaultSink(const std::string& name);
    // Every channel of a stereo sink, as a fraction of the server's 100 %.
    void setSinkVolume(const std::string& name, double volume);

  private:
    pa_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
};

} // namespace echomesh
