/*
 * Runs another program as a child process and talks to it in lines over a socket pair, whose far
 * end the child inherits and finds by a number in its environment. Construction starts the process
 * and keeps a failure as text in startError_. Connect then waits for the first answer, and Ask
 * sends one request and reads one reply. Exited collects the exit status without waiting, and its
 * remembered result keeps Kill and the destructor from touching a process that was already
 * collected.
 */
#include "Program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

extern char** environ;

namespace winrun {

namespace runner = win::user::runner;

namespace {

// Applies the changes in order to a copy of this process's environment. "NAME=value" sets a
// variable and a bare "NAME" removes it, so "A=1" followed by "A" leaves no A. The map keeps one
// entry for each name.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& changes)
{
  std::map<std::string, std::string> vars;
  for (char** e = environ; e && *e; ++e) {
    std::string entry(*e);
    size_t eq = entry.find('=');
    if (eq != std::string::npos)
      vars[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& c : changes) {
    size_t eq = c.find('=');
    if (eq == std::string::npos)
      vars.erase(c);
    else
      vars[c.substr(0, eq)] = c.substr(eq + 1);
  }
  std::vector<std::string> out;
  for (const auto& [k, v] : vars)
    out.push_back(k + "=" + v);
  return out;
}

}  // namespace

Program::Program(const std::string& path, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment)
{
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) {
    startError_ = std::strerror(errno);
    return;
  }
  // Keeps the child from inheriting this end. With a copy of it in its own hands the child would
  // not see the connection close when this process goes away. The other end stays inheritable on
  // purpose.
  fcntl(pair[0], F_SETFD, FD_CLOEXEC);
  std::vector<std::string> env = environment;
  // Added last, so it wins over a variable of the same name from the caller.
  env.push_back(std::string(runner::kRunFdVariable) + "=" + std::to_string(pair[1]));
  std::vector<std::string> vars = MergedEnvironment(env);
  std::vector<std::string> argv{path};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  // These pointers lead into the strings of argv and vars, so neither vector may change until
  // posix_spawn has returned.
  std::vector<char*> argvPtrs, envPtrs;
  for (auto& a : argv)
    argvPtrs.push_back(a.data());
  argvPtrs.push_back(nullptr);
  for (auto& e : vars)
    envPtrs.push_back(e.data());
  envPtrs.push_back(nullptr);
  // Started as from its folder, as a person's start does.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // "/opt/app/run" gives "/opt/app/". Without a slash, npos + 1 wraps to 0, the folder is empty
  // and the current one is kept.
  std::string folder = path.substr(0, path.find_last_of('/') + 1);
  if (!folder.empty())
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  int rc = posix_spawn(&pid_, path.c_str(), &actions, nullptr, argvPtrs.data(), envPtrs.data());
  posix_spawn_file_actions_destroy(&actions);
  // This process must give up its copy of the child's end, or reading would not report the end of
  // the connection when the child exits.
  close(pair[1]);
  if (rc != 0) {
    // posix_spawn returns its error code, hence strerror(rc) below. The -1 makes Exited and Kill
    // return early, which matters because kill with -1 would signal every process it may reach.
    pid_ = -1;
    close(pair[0]);
    startError_ = std::strerror(rc);
    return;
  }
  fd_ = pair[0];
  reader_ = std::make_unique<runner::LineReader>(fd_);
}

Program::~Program()
{
  Kill();
  if (fd_ >= 0)
    close(fd_);
}

bool Program::Connect(long long timeoutMs, std::string& error)
{
  if (fd_ < 0 || !runner::WriteAll(fd_, "hello\n")) {
    error = "the program is gone";
    return false;
  }
  pollfd p{fd_, POLLIN, 0};
  int r;
  while ((r = poll(&p, 1, static_cast<int>(timeoutMs))) < 0 && errno == EINTR) {}
  runner::Reply reply;
  if (r == 0) {
    error = "the program did not start its window system within " + std::to_string(timeoutMs) + " ms";
    return false;
  }
  if (!runner::ReadReply(*reader_, reply) || !reply.ok) {
    Exited();
    error = "the program ended before it opened a window (exit code " + std::to_string(exitCode_) + ")";
    return false;
  }
  return true;
}

// False means that the connection failed, and the reply then holds a text to show. True only means
// that a reply was read, so the caller still has to look at reply.ok.
bool Program::Ask(const std::vector<std::string>& request, runner::Reply& reply)
{
  reply = runner::Reply{};
  if (fd_ < 0 || !runner::WriteAll(fd_, runner::JoinFields(request) + "\n") || !runner::ReadReply(*reader_, reply)) {
    reply.ok = false;
    reply.fields = {"the program is gone"};
    return false;
  }
  return true;
}

// A child's status can be collected only once, so it is remembered. An end by signal becomes 128
// plus its number, as in shells: signal 11 gives 139, and crashSignal_ keeps the 11.
bool Program::Exited()
{
  if (exited_ || pid_ <= 0)
    return true;
  int status = 0;
  pid_t r = waitpid(pid_, &status, WNOHANG);
  if (r == pid_) {
    exited_ = true;
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    crashSignal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }
  return exited_;
}

// Waits after the signal so that no zombie process is left behind. crashSignal_ is not set here,
// so a kill from this side does not count as a crash.
void Program::Kill()
{
  if (pid_ <= 0 || Exited())
    return;
  kill(pid_, SIGKILL);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
  exited_ = true;
  exitCode_ = 128 + SIGKILL;
}

}  // namespace winrun
