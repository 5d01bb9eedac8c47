#pragma once

#include <cerrno>
#include <cstring>
#include <functional>
#include <grp.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// Runs Body in a forked child and gives back the text it returns, or "skip: why" when Setup
// (run first in the child) gives a reason not to go on.
inline std::string InChild(const std::function<std::string()>& Setup,
                           const std::function<std::string()>& Body) {
  int Fd[2];
  if (::pipe(Fd) != 0)
    return "skip: no pipe";
  const pid_t Pid = ::fork();
  if (Pid == 0) {
    ::close(Fd[0]);
    std::string Report = Setup();
    if (Report.empty()) {
      try {
        Report = Body();
      } catch (const std::exception& E) {
        Report = std::string("error: ") + E.what();
      }
    }
    for (std::size_t Done = 0; Done < Report.size();) {
      const ssize_t N = ::write(Fd[1], Report.data() + Done, Report.size() - Done);
      if (N <= 0)
        break;
      Done += static_cast<std::size_t>(N);
    }
    ::_exit(0);
  }
  ::close(Fd[1]);
  std::string Report;
  char Buf[4096];
  for (ssize_t N; (N = ::read(Fd[0], Buf, sizeof Buf)) > 0;)
    Report.append(Buf, static_cast<std::size_t>(N));
  ::close(Fd[0]);
  int Status = 0;
  ::waitpid(Pid, &Status, 0);
  return Report;
}

inline std::string Why(const char* What) {
  return std::string("skip: ") + What + ": " + std::strerror(errno);
}

// Permissions bind an ordinary user only: root becomes "nobody" for the child's work.
inline std::string AsOrdinaryUser() {
  if (::geteuid() != 0)
    return "";
  if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
    return Why("drop privileges");
  return "";
}
