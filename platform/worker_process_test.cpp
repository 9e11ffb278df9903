/*
 * Tests run a function in a worker process through `start_worker`, hand it a channel to write to,
 * and check what the worker sends back and how `stop_worker` says it ended. `answer_of` collects
 * everything the worker sends until `receive_some` returns zero or less. `folder` and `inherited`
 * are set before the worker starts, so the worker function reads its own copies of them. One test
 * checks which calls the worker is refused and that the photo stays unchanged. The others check a
 * crash report and the address-space limit, once with 512 MiB and once with the default.
 */
#include "platform/worker_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

#include "fixtures.h"

namespace {

// Set before a worker starts; the worker sees its copy.
std::string folder;
// A descriptor the test holds open at number 100 or above while the worker runs; -1 until the test
// sets it.
int inherited = -1;

// Only an EPERM failure counts as refused, so a call that failed for another reason, such as
// ENOENT, gives 'n' just like a call that succeeded.
char refused(long result) {
  return result == -1 && errno == EPERM ? 'y' : 'n';
}

// Tries what a worker must not do, and answers one letter for each: y when it was refused.
void try_forbidden(int channel) {
  const std::string photo = folder + "/p.jpg";
  std::string report;
  report += refused(open((folder + "/new").c_str(), O_WRONLY | O_CREAT, 0600));
  report += refused(open(photo.c_str(), O_RDWR));
  report += refused(open(photo.c_str(), O_WRONLY | O_TRUNC));
  report += refused(openat(AT_FDCWD, photo.c_str(), O_RDONLY | O_APPEND));
  report += refused(creat((folder + "/new2").c_str(), 0600));
  report += refused(socket(AF_INET, SOCK_STREAM, 0));
  report += refused(socket(AF_UNIX, SOCK_STREAM, 0));
  char* const argv[] = {const_cast<char*>("/bin/true"), nullptr};
  report += refused(execve("/bin/true", argv, environ));
  // If fork works, the child leaves at once through _exit, and the parent records 'n' because the
  // child's pid is not -1.
  const pid_t child = fork();
  if (child == 0) {
    _exit(0);
  }
  report += refused(child);
  report += refused(rename(photo.c_str(), (folder + "/moved").c_str()));
  report += refused(unlink(photo.c_str()));
  report += refused(utimensat(AT_FDCWD, photo.c_str(), nullptr, 0));
  // getppid is the process that started the worker, so a signal that got through would end the
  // test itself.
  report += refused(kill(getppid(), SIGTERM));
  report += refused(syscall(SYS_tgkill, getppid(), getppid(), SIGTERM));
  // Reading stays possible, and nothing of the run process's is open here but the socket.
  const int readable = open(photo.c_str(), O_RDONLY);
  report += readable != -1 ? 'y' : 'n';
  close(readable);
  // F_GETFD fails only when that number is not open in the worker, which gives the sixteenth
  // letter; the letters must stay in this fixed order.
  report += fcntl(inherited, F_GETFD) == -1 ? 'y' : 'n';
  send_all(channel, report.data(), report.size());
}

// Returns only after `receive_some` reports zero or less, so a worker that sends nothing yields
// "".
std::string answer_of(worker_process& worker) {
  std::string answer;
  char chunk[256];
  long n = 0;
  while ((n = receive_some(worker.channel, chunk, sizeof chunk)) > 0) {
    answer.append(chunk, static_cast<std::size_t>(n));
  }
  return answer;
}

TEST(worker_process, sandbox_refuses_writing_programs_and_sockets_but_lets_it_read) {
  temp_dir dir;
  folder = dir.path();
  write_file(dir / "p.jpg", "photo");
  set_times(dir / "p.jpg", utc(2020, 1, 1), utc(2020, 1, 1));
  // Above the worker's own descriptors (its socket is 3), so that only inheritance could keep it.
  const int opened = open((dir / "p.jpg").c_str(), O_RDONLY);
  // F_DUPFD gives the lowest free number at or above 100.
  inherited = fcntl(opened, F_DUPFD, 100);
  close(opened);
  worker_process worker;
  ASSERT_TRUE(start_worker(worker, try_forbidden, worker_limits{}));
  const std::string answer = answer_of(worker);
  // Closed only after the answer is in, so the descriptor stays open in this process for the
  // worker's whole life.
  close(inherited);
  EXPECT_EQ(answer, std::string(16, 'y'));
  const worker_end end = stop_worker(worker);
  EXPECT_EQ(end.signal, 0);
  EXPECT_EQ(end.exit_code, 0);
  EXPECT_EQ(read_file(dir / "p.jpg"), "photo");
  EXPECT_EQ(mod_time_of(dir / "p.jpg"), utc(2020, 1, 1));
  struct stat st {};
  EXPECT_NE(stat((dir / "new").c_str(), &st), 0);
}

// Raises SIGSEGV before sending anything.
void crash(int) {
  std::raise(SIGSEGV);
}

// Asks for 1 << 30 bytes (1 GiB). Under a 512 << 20 limit (512 MiB), malloc returns null and the
// worker sends 'y'; with the default limits the same request succeeds and it sends 'n'.
void exhaust(int channel) {
  void* block = std::malloc(std::size_t{1} << 30);
  const char refused_block = block == nullptr ? 'y' : 'n';
  send_all(channel, &refused_block, 1);
  std::free(block);
}

TEST(worker_process, says_how_a_worker_ended) {
  worker_process worker;
  ASSERT_TRUE(start_worker(worker, crash, worker_limits{}));
  EXPECT_EQ(answer_of(worker), "");
  const worker_end end = stop_worker(worker);
  EXPECT_EQ(end.signal, SIGSEGV);
  EXPECT_EQ(worker.channel, -1);
}

TEST(worker_process, address_space_is_limited) {
  if (SHOTTIME_SANITIZED != 0) {
    GTEST_SKIP() << "the sanitizers reserve more address space than any limit allows";
  }
  worker_process worker;
  ASSERT_TRUE(start_worker(worker, exhaust, worker_limits{std::size_t{512} << 20}));
  EXPECT_EQ(answer_of(worker), "y");
  stop_worker(worker);
  // The same `worker_process` is started again after `stop_worker`.
  ASSERT_TRUE(start_worker(worker, exhaust, worker_limits{}));
  EXPECT_EQ(answer_of(worker), "n");
  stop_worker(worker);
}

}  // namespace
