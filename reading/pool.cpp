#include "reading/pool.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/worker_process.h"
#include "reading/reader.h"

namespace {

// AddressSanitizer reserves terabytes of address space for itself: under it, a limit would stop
// every worker at birth.
constexpr bool sanitized = SHOTTIME_SANITIZED != 0;

// One worker and the photos handed to it, oldest first.
struct worker_slot {
  worker_process process;
  std::deque<uint64_t> tickets;
  std::string incoming;         // received, not yet decoded
  std::string outgoing;         // encoded requests not yet sent
  int64_t head_started_ms = 0;  // when the worker began on the first of `tickets`
};

// The growth time while no work waits.
constexpr int64_t no_growth = INT64_MAX;

// A photo handed over, and its answer once it came.
struct pending_photo {
  photo_request request;
  photo_answer answer;
  bool answered = false;
};

struct pool_state {
  std::vector<worker_slot> workers;
  std::size_t most_workers = 1;
  int64_t time_limit_ms = int64_t{file_time_limit_seconds} * 1000;
  std::deque<pending_photo> pending;  // pending[i] has ticket first_ticket + i
  uint64_t first_ticket = 0;
  std::deque<uint64_t> waiting;       // handed over, given to no worker yet, oldest first
  int64_t growth_due_ms = no_growth;  // when another worker may start, while work waits
};

// The pool of the run.
pool_state pool;

int64_t time_limit_from_environment() {
  const char* text = std::getenv("SHOTTIME_FILE_TIME_LIMIT_MS");
  const long long value = text != nullptr ? std::atoll(text) : 0;
  return value > 0 ? value : int64_t{file_time_limit_seconds} * 1000;
}

pending_photo& photo_of(uint64_t ticket) {
  return pool.pending[ticket - pool.first_ticket];
}

void answer_with(uint64_t ticket, reading_outcome outcome, int32_t detail, bool by_signal) {
  pending_photo& photo = photo_of(ticket);
  photo.answer = photo_answer{};
  photo.answer.outcome = outcome;
  photo.answer.detail = detail;
  photo.answer.crashed_by_signal = by_signal;
  photo.answered = true;
}

void give_up_on(std::deque<uint64_t>& tickets) {
  for (const uint64_t ticket : tickets) {
    answer_with(ticket, reading_outcome::not_started, 0, false);
  }
  tickets.clear();
}

// Starts the slot's worker and queues its tickets for it.
bool start(worker_slot& slot) {
  const worker_limits limits{sanitized ? 0 : worker_address_space};
  slot.incoming.clear();
  slot.outgoing.clear();
  slot.head_started_ms = monotonic_ms();
  const reader_function reader = reader_entry();
  if (reader == nullptr || !start_worker(slot.process, reader, limits)) {
    return false;
  }
  for (const uint64_t ticket : slot.tickets) {
    encode_request(photo_of(ticket).request, slot.outgoing);
  }
  return true;
}

// Gives waiting photos to workers with room, oldest first, starting another worker when work has
// waited long enough and every worker is full.
void dispatch() {
  const int64_t now = monotonic_ms();
  for (std::size_t i = 0; i <= pool.workers.size() && !pool.waiting.empty(); ++i) {
    if (i == pool.workers.size()) {
      const bool first = pool.workers.empty();
      if (!first && (pool.workers.size() == pool.most_workers || now < pool.growth_due_ms)) {
        break;
      }
      pool.workers.emplace_back();
      pool.growth_due_ms = now + worker_growth_delay_ms;
    }
    worker_slot& slot = pool.workers[i];
    if (slot.tickets.empty()) {
      slot.head_started_ms = now;
    }
    while (slot.tickets.size() < photos_per_worker && !pool.waiting.empty()) {
      slot.tickets.push_back(pool.waiting.front());
      pool.waiting.pop_front();
      if (slot.process.channel != -1) {
        encode_request(photo_of(slot.tickets.back()).request, slot.outgoing);
      }
    }
  }
  if (pool.waiting.empty()) {
    pool.growth_due_ms = no_growth;
  }
}

// Work was added to `waiting`: another worker may start once it has waited long enough.
void note_waiting_work() {
  if (pool.growth_due_ms == no_growth) {
    pool.growth_due_ms = monotonic_ms() + worker_growth_delay_ms;
  }
}

// Replaces a worker that failed on its current photo: that photo gets `outcome`, the ones queued
// behind it go to a new worker.
void replace_worker(worker_slot& slot, reading_outcome outcome) {
  const worker_end end = stop_worker(slot.process);
  const uint64_t failed = slot.tickets.front();
  slot.tickets.pop_front();
  if (outcome == reading_outcome::crashed && end.signal == 0 &&
      end.exit_code == worker_out_of_memory) {
    answer_with(failed, reading_outcome::out_of_memory,
                static_cast<int32_t>(worker_address_space >> 20), false);
  } else if (outcome == reading_outcome::crashed) {
    const bool by_signal = end.signal != 0;
    answer_with(failed, outcome, by_signal ? end.signal : end.exit_code, by_signal);
  } else {
    answer_with(failed, outcome, static_cast<int32_t>((pool.time_limit_ms + 999) / 1000), false);
  }
  // The photos behind it never reached the library: they go first to whichever worker is free,
  // a new one in this slot included.
  if (!slot.tickets.empty()) {
    pool.waiting.insert(pool.waiting.begin(), slot.tickets.begin(), slot.tickets.end());
    slot.tickets.clear();
    note_waiting_work();
  }
  slot.incoming.clear();
  slot.outgoing.clear();
}

void take_answers(worker_slot& slot) {
  std::size_t used = 0;
  std::string_view rest(slot.incoming);
  while (!slot.tickets.empty()) {
    pending_photo& photo = photo_of(slot.tickets.front());
    const decoded result = decode_answer(rest, photo.answer, used);
    if (result == decoded::incomplete) {
      break;
    }
    if (result == decoded::invalid) {
      replace_worker(slot, reading_outcome::garbled);
      return;
    }
    photo.answered = true;
    rest.remove_prefix(used);
    slot.tickets.pop_front();
    slot.head_started_ms = monotonic_ms();
  }
  if (slot.tickets.empty() && !rest.empty()) {
    // Bytes nobody asked for: this worker is not trusted with another photo. The next one that
    // goes to this slot starts a new worker.
    stop_worker(slot.process);
    slot.incoming.clear();
    return;
  }
  slot.incoming.erase(0, slot.incoming.size() - rest.size());
}

void receive(worker_slot& slot) {
  char chunk[64 * 1024];
  const long n = receive_some(slot.process.channel, chunk, sizeof chunk);
  if (n <= 0) {
    replace_worker(slot, reading_outcome::crashed);
    return;
  }
  slot.incoming.append(chunk, static_cast<std::size_t>(n));
  take_answers(slot);
}

void send_requests() {
  dispatch();
  for (worker_slot& slot : pool.workers) {
    if (slot.process.channel == -1 && !slot.tickets.empty() && !start(slot)) {
      give_up_on(slot.tickets);
    }
    if (slot.outgoing.empty()) {
      continue;
    }
    const bool sent = send_all(slot.process.channel, slot.outgoing.data(), slot.outgoing.size());
    slot.outgoing.clear();
    if (!sent) {
      replace_worker(slot, reading_outcome::crashed);
    }
  }
}

// Waits for what the busy workers send, ending those past the time limit.
void wait_for_workers() {
  std::vector<int> channels;
  std::vector<worker_slot*> busy;
  int64_t wait_ms = -1;
  const int64_t now = monotonic_ms();
  for (worker_slot& slot : pool.workers) {
    if (!slot.tickets.empty() && slot.process.channel != -1) {
      channels.push_back(slot.process.channel);
      busy.push_back(&slot);
      const int64_t left = std::max<int64_t>(0, slot.head_started_ms + pool.time_limit_ms - now);
      wait_ms = wait_ms == -1 ? left : std::min(wait_ms, left);
    }
  }
  if (!pool.waiting.empty() && pool.workers.size() < pool.most_workers) {
    const int64_t growth = std::max<int64_t>(0, pool.growth_due_ms - now);
    wait_ms = wait_ms == -1 ? growth : std::min(wait_ms, growth);
  }
  if (busy.empty()) {
    return;
  }
  const std::unique_ptr<bool[]> ready(new bool[busy.size()]);
  wait_for_channels(channels.data(), channels.size(), static_cast<int>(wait_ms), ready.get());
  const int64_t after = monotonic_ms();
  for (std::size_t i = 0; i < busy.size(); ++i) {
    if (ready[i]) {
      receive(*busy[i]);
    } else if (after - busy[i]->head_started_ms >= pool.time_limit_ms) {
      replace_worker(*busy[i], reading_outcome::timed_out);
    }
  }
}

}  // namespace

void open_pool() {
  pool = pool_state{};
  pool.most_workers = online_processors();
  pool.time_limit_ms = time_limit_from_environment();
}

std::size_t pool_window() {
  return pool.most_workers * photos_ahead_per_worker;
}

void submit_photo(const char* path, int flags) {
  note_waiting_work();
  pool.waiting.push_back(pool.first_ticket + pool.pending.size());
  pool.pending.push_back(pending_photo{photo_request{flags, path}, photo_answer{}, false});
}

void await_answer(photo_answer& answer) {
  while (!pool.pending.front().answered) {
    send_requests();
    if (!pool.pending.front().answered) {
      wait_for_workers();
    }
  }
  answer = std::move(pool.pending.front().answer);
  pool.pending.pop_front();
  ++pool.first_ticket;
}

void close_pool() {
  for (worker_slot& slot : pool.workers) {
    abandon_worker(slot.process);
  }
  pool = pool_state{};
}
