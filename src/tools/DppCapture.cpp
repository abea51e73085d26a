#include "tools/DppCapture.h"

#include <dlfcn.h>
#include <unistd.h>

#include "capture/CaptureModule.h"

namespace vx::tools {

std::unique_ptr<CaptureModuleDevices> LoadCaptureDevices(int& argc, char** argv, std::string* why) {
  // Beside the executable, so that every build finds its own module.
  std::string path = kCaptureModuleFile;
  char self[4096];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (length > 0) {
    const std::string exe(self, static_cast<std::size_t>(length));
    path = exe.substr(0, exe.rfind('/') + 1) + kCaptureModuleFile;
  }
  // Never unloaded: Qt's threads and plug-ins stay until the process ends.
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    *why = "cannot load the sound input: " + std::string(::dlerror());
    return nullptr;
  }
  const auto entry = reinterpret_cast<CaptureModuleEntry>(::dlsym(module, kCaptureModuleEntry));
  if (!entry) {
    *why = "cannot load the sound input: " + path + " has no " + kCaptureModuleEntry;
    return nullptr;
  }
  return std::unique_ptr<CaptureModuleDevices>(entry(argc, argv));
}

volatile std::sig_atomic_t stopRequested = 0;
extern "C" void RequestStop(int) {
  stopRequested = 1;
}

}  // namespace vx::tools
