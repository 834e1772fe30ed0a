// Starts the notice program "Notavo" from the service's own folder, detached, in the user's
// graphical session; without one (neither DISPLAY nor WAYLAND_DISPLAY) it starts nothing.
#pragma once

#include <string>

namespace vexa::notice {

inline constexpr char kNoticeProgram[] = "Notavo";

class NotavoLauncher {
  public:
    explicit NotavoLauncher(std::string programFolder) : folder_(std::move(programFolder)) {}
    // True when the program was started; failures are logged.
    bool Launch();

  private:
    std::string folder_;
};

bool HasGraphicalSession();

}  // namespace vexa::notice
