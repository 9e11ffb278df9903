#include "platform/worker_process.h"

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <sched.h>
#include <seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <vector>

namespace {

// The worker's end of the socket, once it is alone in the child.
constexpr int worker_channel = 3;

// Large buffers come from the heap and stay there between photos instead of being mapped, faulted
// in and cleared page by page for every photo; 32 MiB is the most glibc accepts.
constexpr int kept_allocation = 32 * 1024 * 1024;
// What the heap may keep unused at its top before it is given back: a huge file's buffers are
// returned after it instead of being held for the rest of the run.
constexpr int kept_heap_top = 64 * 1024 * 1024;

bool deny(scmp_filter_ctx filter, int syscall, int error) {
  return seccomp_rule_add(filter, SCMP_ACT_ERRNO(error), syscall, 0) == 0;
}

bool deny_flag(scmp_filter_ctx filter, int syscall, unsigned argument, uint64_t flag) {
  return seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), syscall, 1,
                          SCMP_CMP(argument, SCMP_CMP_MASKED_EQ, flag, flag)) == 0;
}

// Opening for writing, creating or truncating is refused; opening to read is what workers do.
bool deny_writing_opens(scmp_filter_ctx filter) {
  for (const uint64_t flag : {uint64_t{O_WRONLY}, uint64_t{O_RDWR}, uint64_t{O_CREAT},
                              uint64_t{O_TRUNC}, uint64_t{O_APPEND}}) {
    if (!deny_flag(filter, SCMP_SYS(open), 1, flag) ||
        !deny_flag(filter, SCMP_SYS(openat), 2, flag)) {
      return false;
    }
  }
  // openat2 hides its flags behind a pointer the filter cannot read: glibc falls back to openat.
  return deny(filter, SCMP_SYS(openat2), ENOSYS);
}

// Threads stay possible (some of the library's decoders start them); new processes do not.
bool deny_new_processes(scmp_filter_ctx filter) {
  return seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(clone), 1,
                          SCMP_CMP(0, SCMP_CMP_MASKED_EQ, uint64_t{CLONE_THREAD}, 0)) == 0 &&
         deny(filter, SCMP_SYS(clone3), ENOSYS) && deny(filter, SCMP_SYS(fork), EPERM) &&
         deny(filter, SCMP_SYS(vfork), EPERM);
}

// Everything else that changes a file, starts a program, reaches the network or another process.
constexpr int denied_calls[] = {
    SCMP_SYS(creat),
    SCMP_SYS(execve),
    SCMP_SYS(execveat),
    SCMP_SYS(socket),
    SCMP_SYS(socketpair),
    SCMP_SYS(connect),
    SCMP_SYS(bind),
    SCMP_SYS(listen),
    SCMP_SYS(accept),
    SCMP_SYS(accept4),
    SCMP_SYS(rename),
    SCMP_SYS(renameat),
    SCMP_SYS(renameat2),
    SCMP_SYS(unlink),
    SCMP_SYS(unlinkat),
    SCMP_SYS(mkdir),
    SCMP_SYS(mkdirat),
    SCMP_SYS(rmdir),
    SCMP_SYS(link),
    SCMP_SYS(linkat),
    SCMP_SYS(symlink),
    SCMP_SYS(symlinkat),
    SCMP_SYS(mknod),
    SCMP_SYS(mknodat),
    SCMP_SYS(chmod),
    SCMP_SYS(fchmod),
    SCMP_SYS(fchmodat),
    SCMP_SYS(chown),
    SCMP_SYS(fchown),
    SCMP_SYS(lchown),
    SCMP_SYS(fchownat),
    SCMP_SYS(truncate),
    SCMP_SYS(ftruncate),
    SCMP_SYS(fallocate),
    SCMP_SYS(utime),
    SCMP_SYS(utimes),
    SCMP_SYS(utimensat),
    SCMP_SYS(futimesat),
    SCMP_SYS(setxattr),
    SCMP_SYS(lsetxattr),
    SCMP_SYS(fsetxattr),
    SCMP_SYS(removexattr),
    SCMP_SYS(lremovexattr),
    SCMP_SYS(fremovexattr),
    SCMP_SYS(ptrace),
    SCMP_SYS(process_vm_writev),
    SCMP_SYS(kill),
    SCMP_SYS(tkill),
    SCMP_SYS(rt_sigqueueinfo),
    SCMP_SYS(rt_tgsigqueueinfo),
    SCMP_SYS(pidfd_open),
    SCMP_SYS(pidfd_send_signal),
    SCMP_SYS(mount),
    SCMP_SYS(umount2),
    SCMP_SYS(chdir),
    SCMP_SYS(fchdir),
    SCMP_SYS(io_uring_setup),
    SCMP_SYS(memfd_create),
    SCMP_SYS(name_to_handle_at),
    SCMP_SYS(open_by_handle_at),
};

// The socket on `worker_channel`, standard streams on /dev/null, nothing else open.
bool settle_descriptors(int channel) {
  // The socket moves first: /dev/null could otherwise be opened on its place.
  if (channel != worker_channel && dup2(channel, worker_channel) != worker_channel) {
    return false;
  }
  const int null = open("/dev/null", O_RDWR);
  if (null == -1) {
    return false;
  }
  for (int stream = 0; stream <= 2; ++stream) {
    if (null != stream && dup2(null, stream) != stream) {
      return false;
    }
  }
  return close_range(worker_channel + 1, ~0U, 0) == 0;
}

void limit_memory(const worker_limits& limits) {
  if (limits.address_space != 0) {
    const rlimit limit{limits.address_space, limits.address_space};
    setrlimit(RLIMIT_AS, &limit);
  }
  mallopt(M_MMAP_THRESHOLD, kept_allocation);
  mallopt(M_TRIM_THRESHOLD, kept_heap_top);
}

[[noreturn]] void run_worker(int channel, void (*serve)(int), const worker_limits& limits,
                             pid_t parent) {
  // Dies with the run process, whichever way that ends, even before this line.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (!settle_descriptors(channel) || getppid() != parent) {
    _exit(1);
  }
  // A fault ends the worker by its signal, which the run process reports, even in a build whose
  // sanitizers would catch it and exit instead.
  for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGPIPE}) {
    signal(fault, SIG_DFL);
  }
  limit_memory(limits);
  if (!enter_sandbox()) {
    _exit(1);
  }
  serve(worker_channel);
  _exit(0);
}

worker_end end_of(int status) {
  worker_end end;
  if (WIFSIGNALED(status)) {
    end.signal = WTERMSIG(status);
  } else if (WIFEXITED(status)) {
    end.exit_code = WEXITSTATUS(status);
  }
  return end;
}

}  // namespace

bool enter_sandbox() {
  scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
  if (filter == nullptr) {
    return false;
  }
  // abort() signals the worker itself through tgkill; no other process may be signalled.
  bool ok = deny_writing_opens(filter) && deny_new_processes(filter) &&
            seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(tgkill), 1,
                             SCMP_CMP(0, SCMP_CMP_NE, static_cast<uint64_t>(getpid()), 0)) == 0;
  for (const int call : denied_calls) {
    ok = ok && deny(filter, call, EPERM);
  }
  ok = ok && seccomp_load(filter) == 0;
  seccomp_release(filter);
  return ok;
}

bool start_worker(worker_process& worker, void (*serve)(int channel), const worker_limits& limits) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    return false;
  }
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    close(ends[0]);
    run_worker(ends[1], serve, limits, parent);
  }
  close(ends[1]);
  if (pid == -1) {
    close(ends[0]);
    return false;
  }
  worker.pid = pid;
  worker.channel = ends[0];
  return true;
}

worker_end stop_worker(worker_process& worker) {
  worker_end end;
  if (worker.channel != -1) {
    close(worker.channel);
  }
  if (worker.pid > 0) {
    // A worker that already died keeps the status it died with.
    kill(worker.pid, SIGKILL);
    int status = 0;
    while (waitpid(worker.pid, &status, 0) == -1 && errno == EINTR) {
    }
    end = end_of(status);
  }
  worker = worker_process{};
  return end;
}

void abandon_worker(worker_process& worker) {
  if (worker.channel != -1) {
    close(worker.channel);
  }
  if (worker.pid > 0) {
    kill(worker.pid, SIGKILL);
    int status = 0;
    waitpid(worker.pid, &status, WNOHANG);  // reaped here only if it is already gone
  }
  worker = worker_process{};
}

bool send_all(int channel, const void* bytes, std::size_t length) {
  const auto* next = static_cast<const char*>(bytes);
  while (length > 0) {
    // Without MSG_NOSIGNAL a worker that died would end the run process with SIGPIPE.
    const ssize_t n = send(channel, next, length, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return false;
    }
    next += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

long receive_some(int channel, void* bytes, std::size_t length) {
  for (;;) {
    const ssize_t n = read(channel, bytes, length);
    if (n >= 0 || errno != EINTR) {
      return n;
    }
  }
}

bool wait_for_channels(const int* channels, std::size_t count, int timeout_ms, bool* ready) {
  std::vector<pollfd> polled(count);
  for (std::size_t i = 0; i < count; ++i) {
    polled[i] = pollfd{channels[i], POLLIN, 0};
  }
  int n = 0;
  do {
    n = poll(polled.data(), polled.size(), timeout_ms);
  } while (n < 0 && errno == EINTR);
  for (std::size_t i = 0; i < count; ++i) {
    ready[i] = (polled[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
  }
  return n > 0;
}

int64_t monotonic_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

unsigned online_processors() {
  // The processors this process may run on: a run confined with taskset gets that many workers.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) {
    return static_cast<unsigned>(CPU_COUNT(&allowed));
  }
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<unsigned>(n) : 1;
}
