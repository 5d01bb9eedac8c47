// Runs one test's command so that nothing it starts outlives it. The tests start X servers,
// compositors, buses, Orca and QEMU; some of those fork away from their parent, and a test that
// fails, or that CTest's timeout kills, runs no cleanup of its own. As a subreaper this process
// becomes the parent of every such orphan, so that they stay below it: CTest's timeout, which
// kills the test's whole tree of processes, reaches them, and when the command ends, this ends
// whatever is left (asked with SIGTERM, then killed), says which, and exits as the command did.
//
// Usage: test-reaper COMMAND [ARGUMENT...]

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <map>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Every process below Top, by parent, from /proc.
std::vector<pid_t> Below(pid_t Top) {
  std::multimap<pid_t, pid_t> Children;
  if (DIR* Proc = opendir("/proc")) {
    while (const dirent* E = readdir(Proc)) {
      char* End = nullptr;
      const long Pid = std::strtol(E->d_name, &End, 10);
      if (*End != '\0' || Pid <= 0)
        continue;
      std::ifstream Stat("/proc/" + std::string(E->d_name) + "/stat");
      std::string Line;
      if (!std::getline(Stat, Line))
        continue;
      // The name, in parentheses, may hold anything; the state and the parent follow the last ')'.
      const auto Close = Line.rfind(')');
      if (Close == std::string::npos)
        continue;
      char State = 0;
      long Parent = 0;
      if (std::sscanf(Line.c_str() + Close + 1, " %c %ld", &State, &Parent) == 2)
        Children.emplace(static_cast<pid_t>(Parent), static_cast<pid_t>(Pid));
    }
    closedir(Proc);
  }
  std::vector<pid_t> Found;
  std::vector<pid_t> Next{Top};
  while (!Next.empty()) {
    const pid_t P = Next.back();
    Next.pop_back();
    const auto [From, To] = Children.equal_range(P);
    for (auto I = From; I != To; ++I) {
      Found.push_back(I->second);
      Next.push_back(I->second);
    }
  }
  return Found;
}

std::string NameOf(pid_t Pid) {
  std::ifstream Comm("/proc/" + std::to_string(Pid) + "/comm");
  std::string Name;
  std::getline(Comm, Name);
  return Name.empty() ? "?" : Name;
}

// Reaps every child that has ended, without waiting.
void ReapEnded() {
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
}

// Ends every process still below this one: SIGTERM first, so that servers remove their sockets
// and lock files, then SIGKILL after a grace. Says once which were left.
void EndTheRest() {
  using namespace std::chrono;
  std::vector<pid_t> Left = Below(getpid());
  if (Left.empty())
    return;
  std::string Names;
  for (const pid_t P : Left)
    Names += (Names.empty() ? "" : ", ") + NameOf(P) + " (" + std::to_string(P) + ")";
  std::fprintf(stderr, "test-reaper: the test left %zu process%s, ended now: %s\n", Left.size(),
               Left.size() == 1 ? "" : "es", Names.c_str());
  const auto Grace = steady_clock::now() + seconds(5);
  while (!Left.empty() && steady_clock::now() < Grace) {
    for (const pid_t P : Left)
      kill(P, SIGTERM);
    std::this_thread::sleep_for(milliseconds(20));
    ReapEnded();
    Left = Below(getpid());
  }
  // Those that would not go, and whatever they started meanwhile; stopped first so that none
  // can start another.
  while (!(Left = Below(getpid())).empty()) {
    for (const pid_t P : Left)
      kill(P, SIGSTOP);
    for (const pid_t P : Left)
      kill(P, SIGKILL);
    std::this_thread::sleep_for(milliseconds(10));
    ReapEnded();
  }
}

} // namespace

int main(int Argc, char** Argv) {
  if (Argc < 2) {
    std::fprintf(stderr, "usage: test-reaper COMMAND [ARGUMENT...]\n");
    return 2;
  }
  if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
    std::perror("test-reaper: PR_SET_CHILD_SUBREAPER");
    return 2;
  }
  // SIGTERM and SIGHUP, sent to this process, are passed to the command, which ends as it
  // would have; the rest is ended after it. SIGINT and SIGQUIT come from a terminal to the
  // whole process group, the command included: this one waits for the command all the same.
  sigset_t Handled, Before;
  sigemptyset(&Handled);
  for (const int S : {SIGCHLD, SIGTERM, SIGHUP, SIGINT, SIGQUIT})
    sigaddset(&Handled, S);
  sigprocmask(SIG_BLOCK, &Handled, &Before);

  const pid_t Command = fork();
  if (Command < 0) {
    std::perror("test-reaper: fork");
    return 2;
  }
  if (Command == 0) {
    sigprocmask(SIG_SETMASK, &Before, nullptr);
    execvp(Argv[1], Argv + 1);
    std::fprintf(stderr, "test-reaper: %s: %s\n", Argv[1], std::strerror(errno));
    _exit(127);
  }

  int Status = 0;
  for (bool Running = true; Running;) {
    int S = 0;
    pid_t Ended = 0;
    while ((Ended = waitpid(-1, &S, WNOHANG)) > 0)
      if (Ended == Command) {
        Status = S;
        Running = false;
      }
    if (!Running)
      break;
    const timespec Beat{1, 0};
    const int Signal = sigtimedwait(&Handled, nullptr, &Beat);
    if (Signal == SIGTERM || Signal == SIGHUP)
      kill(Command, Signal);
  }
  EndTheRest();
  if (WIFSIGNALED(Status))
    return 128 + WTERMSIG(Status);
  return WEXITSTATUS(Status);
}
