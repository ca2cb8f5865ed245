// Thread message queues: SendMessage and its forms, PostMessage,
// GetMessage/PeekMessage, DispatchMessage, TranslateMessage and the waits.
#include <algorithm>
#include <chrono>

#include "standin/clock.h"
#include "user_internal.h"
#include "win/sync.h"
#include "win/thread.h"
#include "win/timeapi.h"

namespace win::user::detail {

namespace {

// Gives each thread a message queue and moves messages between threads. Posts and cross-thread
// sends are put on the target's ThreadQueue, which is then touched; the owning thread takes them
// out in Fetch, which serves sent messages first and then looks at posted messages, quit, input,
// paint and timers. A cross-thread Send waits on the sender's own queue and serves what is sent to
// it meanwhile, until Complete or ReplyMessage marks its SentMessage done. Waits note the queue's
// generation before looking and sleep only if it is unchanged. The window lock comes before a
// queue's lock, and two queue locks are not held together.
struct QueueTable {
  std::mutex mutex;
  std::unordered_map<DWORD, QueuePtr> map;
};

QueueTable& Queues()
{
  // Allocated once and never freed, so that a QueueHolder destroyed late in the process's exit
  // still finds a live table.
  static auto* table = new QueueTable;
  return *table;
}

void Complete(SentMessage& sm, LRESULT result);

// Ends the calling thread's queue when the thread ends.
struct QueueHolder {
  // Empty until the thread first calls CurrentQueue; a thread that never did has nothing to clean
  // up.
  QueuePtr queue;
  ~QueueHolder()
  {
    if (!queue)
      return;
    std::deque<std::shared_ptr<SentMessage>> pending;
    {
      std::lock_guard lock(queue->mutex);
      // Cleared under the same lock as the swap. Senders check alive under this lock before they
      // push, so no message can slip in after the swap and stay unanswered.
      queue->alive = false;
      pending.swap(queue->sent);
    }
    // Answered with 0 after the queue's lock is released, because Complete takes the sender's
    // queue lock.
    for (auto& sm : pending)
      Complete(*sm, 0);
    {
      std::lock_guard lock(Queues().mutex);
      auto it = Queues().map.find(queue->thread);
      // Compared with this queue, not just the id: a new thread may have been given the same id
      // and have replaced the entry.
      if (it != Queues().map.end() && it->second == queue)
        Queues().map.erase(it);
    }
    ThreadEnded(queue->thread);
  }
};

thread_local QueueHolder holder;

// Records the answer and wakes the sender. A message without a sender has nobody waiting, so it
// needs no lock. With a callback, the reply goes to the sender's queue, and ServeSent runs it
// later on the sender's thread.
void Complete(SentMessage& sm, LRESULT result)
{
  auto sender = sm.sender;
  if (!sender) {
    sm.result = result;
    sm.done = true;
    return;
  }
  std::lock_guard lock(sender->mutex);
  // The first answer wins. ReplyMessage or an expired Send may have set done already, and then the
  // window procedure's own return value is dropped.
  if (sm.done)
    return;
  sm.result = result;
  sm.done = true;
  // The reply is a copy of the message, so it must be made after the result is stored; the
  // callback is given the result from that copy.
  if (sm.callback)
    sender->replies.push_back(std::make_shared<SentMessage>(sm));
  sender->Touch();
}

// Both bounds 0 means no filter. Otherwise both ends are included: 0 to 5 takes 0 and 5, but not
// 6.
bool RangeMatch(UINT message, UINT min, UINT max)
{
  return (min == 0 && max == 0) || (message >= min && message <= max);
}

bool WindowMatch(HWND hwnd, HWND filter)
{
  if (!filter)
    return true;
  // The filter -1 asks for messages posted to the thread itself, which carry no window. Any other
  // filter takes the window and its descendants.
  if (filter == reinterpret_cast<HWND>(-1))
    return hwnd == nullptr;
  return hwnd == filter || IsChild(filter, hwnd);
}

// Key and mouse input fall into these ranges whatever they become.
bool InputRangeMatch(const RawInput& raw, UINT min, UINT max)
{
  if (min == 0 && max == 0)
    return true;
  // Two ranges miss each other only if one ends before the other begins. A filter for
  // WM_LBUTTONDOWN alone therefore still selects a queued mouse move, which FetchOnce then passes
  // over.
  auto overlaps = [&](UINT a, UINT b) { return !(max < a || min > b); };
  if (!raw.mouse)
    return overlaps(WM_KEYFIRST, WM_KEYLAST);
  // Whether a mouse event becomes a client or a non-client message is known only after
  // DeliverInput, so both ranges count here.
  return overlaps(WM_MOUSEFIRST, WM_MOUSELAST) || overlaps(WM_NCMOUSEMOVE, WM_NCMBUTTONDBLCLK);
}

uint64_t Ticks() { return win::GetClock()->TickMs(); }

// While depth is above 0, threads other than holder stop in WaitWhileHeld before they run code.
// The holder is 0 whenever depth is 0, and depth lets one thread nest its holds.
struct HoldState {
  std::mutex mutex;
  std::condition_variable released;
  DWORD holder = 0;
  int depth = 0;
};

HoldState& Hold()
{
  static auto* state = new HoldState;
  return *state;
}

// Returns at once on the holding thread, which would otherwise wait for itself. Call it without a
// queue lock: the holder looks into the queues and would block on that lock.
void WaitWhileHeld()
{
  auto& h = Hold();
  DWORD self = GetCurrentThreadId();
  std::unique_lock lock(h.mutex);
  h.released.wait(lock, [&] { return h.depth == 0 || h.holder == self; });
}

// The thread leaves its wait to run code.
void Ran(ThreadQueue& q)
{
  WaitWhileHeld();
  std::lock_guard lock(q.mutex);
  // ProcessIdle and ProcessRuns write this count into their stamps, so a thread that ran between
  // two looks shows up as a different stamp.
  ++q.runs;
}

bool HasSentOrReplies(ThreadQueue& q)
{
  std::lock_guard lock(q.mutex);
  return !q.sent.empty() || !q.replies.empty();
}

// One look through the queue in retrieval order.
bool FetchOnce(ThreadQueue& q, MSG* out, HWND filter, UINT min, UINT max, bool remove)
{
  {
    // A window filter looks up children under the window lock, which comes
    // before a queue's lock (a window being made wakes its thread while
    // holding it): taken first, so that the two cannot deadlock.
    std::unique_lock windows(WindowLock(), std::defer_lock);
    // With no filter or with -1, WindowMatch does not reach IsChild, so the window lock is not
    // needed.
    if (filter && filter != reinterpret_cast<HWND>(-1))
      windows.lock();
    std::lock_guard lock(q.mutex);
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
      if (!RangeMatch(it->message, min, max) || !WindowMatch(it->hwnd, filter))
        continue;
      *out = *it;
      if (remove)
        q.posted.erase(it);
      return true;
    }
    // Quit is a flag, not a queued message, so it is reported only when no posted message matches.
    // Messages posted after PostQuitMessage still come out before WM_QUIT.
    if (q.quit && RangeMatch(WM_QUIT, min, max)) {
      *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, Now(), {}};
      // A look without removal leaves the flag set, and the next call finds WM_QUIT again.
      if (remove)
        q.quit = false;
      return true;
    }
  }
  // Input: the receiving window is chosen now, so that keys typed after a
  // focus change reach the new focus.
  size_t start = 0;
  // Each turn drops an entry, steps past it or leaves the loop, so the search ends when the input
  // is used up.
  while (true) {
    RawInput raw;
    size_t index = start;
    bool have = false;
    {
      std::lock_guard lock(q.mutex);
      for (; index < q.input.size(); ++index)
        if (InputRangeMatch(q.input[index], min, max)) {
          // Copied, so that DeliverInput can run outside the queue's lock.
          raw = q.input[index];
          have = true;
          break;
        }
    }
    if (!have)
      break;
    MSG m{};
    bool deliver = DeliverInput(q, raw, &m, remove);
    bool matches = deliver && RangeMatch(m.message, min, max) && WindowMatch(m.hwnd, filter);
    // Input that DeliverInput turns down is removed even on a peek. The start index has not moved,
    // so the next turn would otherwise pick the same entry again, without end.
    if (!deliver || (matches && remove)) {
      std::lock_guard lock(q.mutex);
      if (index < q.input.size())
        q.input.erase(q.input.begin() + static_cast<std::ptrdiff_t>(index));
    }
    if (matches) {
      *out = m;
      return true;
    }
    // Input that becomes a message outside the asked range (the move before
    // a click, when only WM_LBUTTONDOWN is asked) is passed over, as the
    // system's range filter does; one for another window stays where it is.
    if (deliver && !RangeMatch(m.message, min, max)) {
      start = index + 1;
      continue;
    }
    // Later input is not tried either, so it cannot overtake the entry that waits for another
    // window. Paint and timers are still looked at.
    if (deliver)
      break;
  }
  // WM_PAINT is made from the window's state and is not queued. Nothing is cleared here, so it
  // comes back on every fetch until BeginPaint or a validation clears that state.
  if (RangeMatch(WM_PAINT, min, max)) {
    if (HWND h = FindPaintWindow(q.thread, filter)) {
      *out = MSG{h, WM_PAINT, 0, 0, Now(), Input().cursor};
      return true;
    }
  }
  if (RangeMatch(WM_TIMER, min, max) && TakeTimer(q.thread, filter, out, remove))
    return true;
  return false;
}

// The shared body of GetMessage and PeekMessage: 1 with a message, 0 for
// WM_QUIT (GetMessage) or nothing (PeekMessage), -1 for a bad filter.
int Fetch(MSG* out, HWND filter, UINT min, UINT max, UINT flags, bool wait)
{
  if (!out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (filter && filter != reinterpret_cast<HWND>(-1) && !IsWindow(filter)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  auto q = CurrentQueue();
  bool remove = (flags & PM_REMOVE) != 0;
  while (true) {
    uint64_t seen;
    {
      std::lock_guard lock(q->mutex);
      // Read before anything is looked at: if the generation changes during the look, the sleep
      // below is skipped and the search starts over.
      seen = q->generation;
    }
    // Served on every turn, also for a PeekMessage that finds nothing. Serving a sent message does
    // not by itself end a GetMessage.
    ServeSent(*q);
    PumpPresenter();
    MSG m{};
    if (FetchOnce(*q, &m, filter, min, max, remove)) {
      Ran(*q);
      if (!m.time)
        m.time = Now();
      // The hook gets the address of the local copy, so changes it makes reach both q->last and
      // the caller.
      if (HasHooks(WH_GETMESSAGE))
        CallHooks(WH_GETMESSAGE, HC_ACTION, remove ? PM_REMOVE : PM_NOREMOVE, reinterpret_cast<LPARAM>(&m));
      // GetMessagePos and GetMessageTime read this; a peek that leaves the message in the queue
      // does not change it.
      if (remove)
        q->last = m;
      *out = m;
      // Only GetMessage reports WM_QUIT as 0. PeekMessage returns 1 for it like for any other
      // message.
      return wait && m.message == WM_QUIT ? 0 : 1;
    }
    if (!wait)
      return 0;
    if (win::ThreadStopRequested()) {
      // A thread asked to stop leaves its message loop as on WM_QUIT.
      Ran(*q);
      *out = MSG{nullptr, WM_QUIT, 0, 0, Now(), {}};
      return 0;
    }
    // A filtered loop does not take a due timer it does not match: it waits
    // for the next one rather than spinning on that.
    const bool filtered = filter != nullptr || min != 0 || max != 0;
    // Capped at 10 ms, so that the presenter and a stop request are looked at even if nothing
    // touches the queue. With the lower bound below, a timer due in 250 ms gives a sleep of 10,
    // and one already due gives 1 instead of a busy loop.
    DWORD next = std::min<DWORD>(NextTimerIn(q->thread, filtered), 10);
    std::unique_lock lock(q->mutex);
    if (q->generation == seen) {
      // Set and cleared under the lock, which wait_for gives up only while sleeping, so
      // ProcessIdle sees waiting as true only while the thread is in its wait.
      q->waiting = true;
      q->waitingFiltered = filtered;
      // Unlike waitingFiltered this stays set after the wait, for NextTimerOfProcess.
      q->lastWaitFiltered = q->waitingFiltered;
      q->waitingGeneration = seen;
      q->changed.wait_for(lock, std::chrono::milliseconds(std::max<DWORD>(next, 1)));
      q->waiting = false;
      q->waitingFiltered = false;
    }
  }
}

}  // namespace

// Cut to 32 bits, so it wraps after about 49.7 days. Compare times by their difference; the waits
// in this file use the 64-bit Ticks instead.
DWORD Now() { return static_cast<DWORD>(Ticks()); }

// Makes the queue on the thread's first call and keeps it in the thread's holder. Until then
// QueueOf finds nothing for this thread, and posts to it fail.
QueuePtr CurrentQueue()
{
  if (holder.queue)
    return holder.queue;
  auto q = std::make_shared<ThreadQueue>();
  q->thread = GetCurrentThreadId();
  {
    std::lock_guard lock(Queues().mutex);
    Queues().map[q->thread] = q;
  }
  // Stored before MaybeStartRunControl, so that a call of CurrentQueue from in there would find
  // this queue and not make a second one.
  holder.queue = q;
  MaybeStartRunControl();
  return q;
}

// Lists each thread that owns a live window once, in the order of the first window found for it.
std::vector<DWORD> WindowThreads()
{
  std::vector<DWORD> threads;
  Guard g(WindowLock());
  for (auto& w : AllWindows())
    if (!w->destroyed && std::find(threads.begin(), threads.end(), w->thread) == threads.end())
      threads.push_back(w->thread);
  return threads;
}

namespace {
// Writes the thread id and its run count, as in "12:5 " for thread 12 after 5 runs. The caller
// holds the queue's lock, since runs changes under it.
void AppendRuns(std::string& stamp, DWORD thread, const ThreadQueue& q)
{
  stamp += std::to_string(thread) + ":" + std::to_string(q.runs) + " ";
}
}  // namespace

// True when every window thread with a queue is asleep in a message wait with nothing left to do.
// The stamp is complete only then: a false return can leave it empty or partly filled.
bool ProcessIdle(std::string* stamp)
{
  if (stamp)
    stamp->clear();
  std::vector<DWORD> threads = WindowThreads();
  // Without windows a program is starting or ending, not waiting for input.
  if (threads.empty())
    return false;
  for (DWORD thread : threads) {
    auto q = QueueOf(thread);
    if (!q)
      continue;
    {
      std::lock_guard lock(q->mutex);
      // A filtered wait (an own modal loop) found nothing it takes; it is
      // idle while nothing has come since.
      if (q->waiting && q->waitingFiltered && q->generation == q->waitingGeneration && q->sent.empty() &&
          q->replies.empty()) {
        if (stamp)
          *stamp += std::to_string(thread) + ":" + std::to_string(q->runs) + " ";
        // Skips the paint and timer checks below, because a filtered loop may leave such work
        // alone while it waits.
        continue;
      }
      // An unfiltered wait would take anything pending, so one entry of any kind means that the
      // thread is about to run.
      if (!q->waiting || !q->posted.empty() || !q->input.empty() || !q->sent.empty() || !q->replies.empty() || q->quit)
        return false;
      if (stamp)
        AppendRuns(*stamp, thread, *q);
    }
    // Asked after the queue's lock is released, because FindPaintWindow takes the window lock,
    // which has to come first.
    if (FindPaintWindow(thread, nullptr) || NextTimerIn(thread) == 0)
      return false;
  }
  return true;
}

// Blocks until no other thread holds, then keeps other threads from going on to run messages until
// it is destroyed. The same thread may nest holds; each one adds to depth.
RunHold::RunHold()
{
  auto& h = Hold();
  DWORD self = GetCurrentThreadId();
  std::unique_lock lock(h.mutex);
  h.released.wait(lock, [&] { return h.depth == 0 || h.holder == self; });
  h.holder = self;
  ++h.depth;
}

RunHold::~RunHold()
{
  auto& h = Hold();
  std::lock_guard lock(h.mutex);
  // Only the outermost hold lets the others go, and it wakes all of them, since many threads can
  // be waiting at once.
  if (--h.depth == 0) {
    h.holder = 0;
    h.released.notify_all();
  }
}

// Gives the same format and thread order as ProcessIdle's stamp, so that the two can be compared.
std::string ProcessRuns()
{
  std::string stamp;
  for (DWORD thread : WindowThreads())
    if (auto q = QueueOf(thread)) {
      std::lock_guard lock(q->mutex);
      AppendRuns(stamp, thread, *q);
    }
  return stamp;
}

DWORD NextTimerOfProcess()
{
  std::vector<QueuePtr> all;
  {
    // The queues are copied out first, so that the table's lock is not held while each queue's
    // lock is taken.
    std::lock_guard lock(Queues().mutex);
    for (auto& [id, q] : Queues().map)
      all.push_back(q);
  }
  DWORD best = INFINITE;
  for (auto& q : all) {
    bool filtered = false;
    {
      std::lock_guard lock(q->mutex);
      filtered = q->lastWaitFiltered;
    }
    // Each queue is asked in the way it last waited, filtered or not. The result stays INFINITE if
    // there are no queues.
    best = std::min(best, NextTimerIn(q->thread, filtered));
  }
  return best;
}

// Null for a thread that has no queue or has ended. The shared pointer can outlive the thread, so
// check alive under the queue's lock before adding to it.
QueuePtr QueueOf(DWORD thread)
{
  std::lock_guard lock(Queues().mutex);
  auto it = Queues().map.find(thread);
  return it == Queues().map.end() ? nullptr : it->second;
}

void WakeThread(DWORD thread)
{
  if (auto q = QueueOf(thread)) {
    std::lock_guard lock(q->mutex);
    q->Touch();
  }
}

void WakeAll()
{
  std::vector<QueuePtr> all;
  {
    std::lock_guard lock(Queues().mutex);
    for (auto& [id, q] : Queues().map)
      all.push_back(q);
  }
  for (auto& q : all) {
    std::lock_guard lock(q->mutex);
    q->Touch();
  }
}

LRESULT CallWindow(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool fromOtherThread)
{
  auto w = FindOrFail(hwnd);
  if (!w)
    return 0;
  WNDPROC proc;
  bool ansi;
  {
    // The procedure is read under the lock but called outside it: it may run for long, send
    // messages or wait for a thread that needs the window lock.
    Guard g(WindowLock());
    proc = w->proc;
    ansi = w->ansi;
  }
  if (!proc)
    return 0;
  if (HasHooks(WH_CALLWNDPROC)) {
    CWPSTRUCT cwp{lParam, wParam, msg, hwnd};
    CallHooks(WH_CALLWNDPROC, HC_ACTION, fromOtherThread ? 1 : 0, reinterpret_cast<LPARAM>(&cwp));
  }
  LRESULT r = CallProc(proc, ansi, hwnd, msg, wParam, lParam);
  if (HasHooks(WH_CALLWNDPROCRET)) {
    CWPRETSTRUCT ret{r, lParam, wParam, msg, hwnd};
    CallHooks(WH_CALLWNDPROCRET, HC_ACTION, fromOtherThread ? 1 : 0, reinterpret_cast<LPARAM>(&ret));
  }
  return r;
}

bool ServeSent(ThreadQueue& q)
{
  bool any = false;
  // Only what is queued now: senders that send again as soon as they are
  // answered would otherwise keep the queue from running dry, and the fetch
  // that serves them would never return. Later ones wait for the next fetch.
  size_t budget = 0;
  {
    std::lock_guard lock(q.mutex);
    budget = q.sent.size() + q.replies.size();
  }
  for (; budget > 0; --budget) {
    // Held outside the queue's lock: the holder looks at the queue.
    if (HasSentOrReplies(q))
      WaitWhileHeld();
    std::shared_ptr<SentMessage> sm;
    std::shared_ptr<SentMessage> reply;
    {
      // Sent messages go before replies to this thread's own SendMessageCallback calls.
      std::lock_guard lock(q.mutex);
      if (!q.sent.empty()) {
        sm = q.sent.front();
        q.sent.pop_front();
      } else if (!q.replies.empty()) {
        reply = q.replies.front();
        q.replies.pop_front();
      } else {
        break;
      }
      // Counted under the same lock as the removal, so that ProcessIdle cannot see an emptied
      // queue with the old run count.
      ++q.runs;
    }
    any = true;
    if (reply) {
      reply->callback(reply->hwnd, reply->message, reply->callbackData, reply->result);
      continue;
    }
    {
      std::lock_guard lock(q.mutex);
      // A stack: the procedure may itself send and so serve further messages. The innermost is at
      // the back, where InSendMessageEx and ReplyMessage look, and the pushes and pops stay
      // paired.
      q.receiving.push_back(sm);
    }
    LRESULT r = CallWindow(sm->hwnd, sm->message, sm->wParam, sm->lParam, true);
    {
      std::lock_guard lock(q.mutex);
      q.receiving.pop_back();
    }
    Complete(*sm, r);
  }
  return any;
}

// Runs the window procedure and returns its result. A window of this thread, or the desktop, is
// called directly; for another thread the message is queued there and this thread waits. It
// returns 0 when the window or its queue is gone, and on a timeout also sets *timedOut.
LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, DWORD timeout, bool* timedOut)
{
  if (timedOut)
    *timedOut = false;
  if (IsRemote(hwnd)) {
    bool ok = false;
    LRESULT r = SendRemote(hwnd, msg, wParam, lParam, &ok);
    return r;
  }
  auto w = FindOrFail(hwnd);
  if (!w)
    return 0;
  if (w->thread == GetCurrentThreadId() || IsDesktop(hwnd))
    return CallWindow(hwnd, msg, wParam, lParam, false);
  auto target = QueueOf(w->thread);
  if (!target)
    return 0;
  auto me = CurrentQueue();
  auto sm = std::make_shared<SentMessage>();
  sm->hwnd = hwnd;
  sm->message = msg;
  sm->wParam = wParam;
  sm->lParam = lParam;
  sm->sender = me;
  {
    std::lock_guard lock(target->mutex);
    // Checked under the lock that guards the push: once alive is false, the ending thread has
    // already answered its list and would miss this message.
    if (!target->alive)
      return 0;
    target->sent.push_back(sm);
    target->Touch();
  }
  uint64_t start = Ticks();
  while (true) {
    uint64_t seen;
    {
      std::lock_guard lock(me->mutex);
      // Complete and ReplyMessage set done under this same lock, the sender's, so done and result
      // are read together.
      if (sm->done)
        return sm->result;
      seen = me->generation;
    }
    // Messages sent to this thread meanwhile run now.
    ServeSent(*me);
    {
      std::lock_guard lock(target->mutex);
      // Covers a thread that ended while running the message: it was off the sent list by then, so
      // the queue's clean-up did not answer it.
      if (!target->alive)
        return 0;
    }
    bool expired = timeout != INFINITE && Ticks() - start >= timeout;
    // A stop request ends the wait in the same way as a timeout, even when the timeout is
    // INFINITE.
    if (expired || win::ThreadStopRequested()) {
      std::lock_guard lock(me->mutex);
      // Looked at again under the lock, because the answer may have come since the top of the
      // loop.
      if (sm->done)
        return sm->result;
      // The target runs it later; its answer goes nowhere.
      sm->done = true;
      sm->noWait = true;
      if (timedOut)
        *timedOut = true;
      SetLastError(ERROR_TIMEOUT);
      return 0;
    }
    // Sleeps at most 5 ms at a time, because the end of the target thread, a timeout or a stop
    // request need not touch this queue.
    std::unique_lock lock(me->mutex);
    if (!sm->done && me->generation == seen)
      me->changed.wait_for(lock, std::chrono::milliseconds(5));
  }
}

}  // namespace win::user::detail

using namespace win::user::detail;

extern "C" LRESULT WINAPI SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  if (hwnd == HWND_BROADCAST) {
    std::vector<HWND> tops;
    {
      Guard g(WindowLock());
      // A copy of the list, so that the window lock is not held during the sends and windows
      // opened or closed by them do not disturb the loop.
      tops = Find(Desktop())->children;
    }
    for (HWND h : tops)
      Send(h, msg, wParam, lParam);
    return 0;
  }
  return Send(hwnd, msg, wParam, lParam);
}

extern "C" LRESULT WINAPI SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  return CallWideWithAnsiParams(hwnd, msg, wParam, lParam, SendMessageW);
}

extern "C" LRESULT WINAPI SendMessageTimeoutW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT, UINT timeout,
                                              PDWORD_PTR result)
{
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  bool timedOut = false;
  LRESULT r = Send(hwnd, msg, wParam, lParam, timeout, &timedOut);
  if (timedOut)
    return 0;
  if (result)
    *result = static_cast<DWORD_PTR>(r);
  return 1;
}

namespace {

// Sends without waiting. On the window's own thread, the procedure and the callback both run
// before this returns; otherwise TRUE means only that the message was queued.
BOOL SendAsync(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, SENDASYNCPROC callback, ULONG_PTR data)
{
  auto w = FindOrFail(hwnd);
  if (!w)
    return FALSE;
  if (w->thread == GetCurrentThreadId()) {
    LRESULT r = CallWindow(hwnd, msg, wParam, lParam, false);
    if (callback)
      callback(hwnd, msg, data, r);
    return TRUE;
  }
  auto target = QueueOf(w->thread);
  if (!target)
    return FALSE;
  auto sm = std::make_shared<SentMessage>();
  sm->hwnd = hwnd;
  sm->message = msg;
  sm->wParam = wParam;
  sm->lParam = lParam;
  sm->noWait = true;
  sm->callback = callback;
  sm->callbackData = data;
  // A sender is set only if there is a callback to bring back; without one Complete just stores
  // the result. CurrentQueue is called before the target's lock is taken.
  if (callback)
    sm->sender = CurrentQueue();
  std::lock_guard lock(target->mutex);
  if (!target->alive)
    return FALSE;
  target->sent.push_back(sm);
  target->Touch();
  return TRUE;
}

BOOL PostTo(const QueuePtr& q, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  POINT pt;
  {
    // The cursor is read before the queue's lock is taken, to keep the window lock first.
    Guard g(WindowLock());
    pt = Input().cursor;
  }
  std::lock_guard lock(q->mutex);
  if (!q->alive) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  q->posted.push_back(MSG{hwnd, msg, wParam, lParam, Now(), pt});
  q->Touch();
  return TRUE;
}

}  // namespace

extern "C" BOOL WINAPI SendNotifyMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  return SendAsync(hwnd, msg, wParam, lParam, nullptr, 0);
}

extern "C" BOOL WINAPI SendMessageCallbackW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, SENDASYNCPROC callback,
                                            ULONG_PTR data)
{
  return SendAsync(hwnd, msg, wParam, lParam, callback, data);
}

extern "C" BOOL WINAPI PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  if (!hwnd)
    return PostThreadMessageW(GetCurrentThreadId(), msg, wParam, lParam);
  if (hwnd == HWND_BROADCAST) {
    std::vector<HWND> tops;
    {
      Guard g(WindowLock());
      tops = Find(Desktop())->children;
    }
    // Each window is posted to separately, and a post that fails does not change the TRUE returned
    // for the broadcast.
    for (HWND h : tops)
      PostMessageW(h, msg, wParam, lParam);
    return TRUE;
  }
  if (IsRemote(hwnd)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  auto w = FindOrFail(hwnd);
  if (!w)
    return FALSE;
  auto q = QueueOf(w->thread);
  if (!q) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return PostTo(q, hwnd, msg, wParam, lParam);
}

extern "C" BOOL WINAPI PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  if (msg == WM_CHAR || msg == WM_SYSCHAR)
    wParam = CharFromAnsi(wParam);
  return PostMessageW(hwnd, msg, wParam, lParam);
}

extern "C" BOOL WINAPI PostThreadMessageW(DWORD thread, UINT msg, WPARAM wParam, LPARAM lParam)
{
  auto q = QueueOf(thread);
  if (!q) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  return PostTo(q, nullptr, msg, wParam, lParam);
}

extern "C" BOOL WINAPI PostThreadMessageA(DWORD thread, UINT msg, WPARAM wParam, LPARAM lParam)
{
  return PostThreadMessageW(thread, msg, wParam, lParam);
}

extern "C" void WINAPI PostQuitMessage(int code)
{
  auto q = CurrentQueue();
  std::lock_guard lock(q->mutex);
  // Calling this again before WM_QUIT is fetched only replaces the exit code; there is still one
  // WM_QUIT.
  q->quit = true;
  q->quitCode = code;
  q->Touch();
}

extern "C" BOOL WINAPI GetMessageW(LPMSG msg, HWND hwnd, UINT min, UINT max)
{
  return Fetch(msg, hwnd, min, max, PM_REMOVE, true);
}

extern "C" BOOL WINAPI PeekMessageW(LPMSG msg, HWND hwnd, UINT min, UINT max, UINT flags)
{
  // Comparing with 1 turns the -1 for a bad filter into FALSE.
  return Fetch(msg, hwnd, min, max, flags, false) == 1;
}

extern "C" BOOL WINAPI GetMessageA(LPMSG msg, HWND hwnd, UINT min, UINT max)
{
  BOOL r = GetMessageW(msg, hwnd, min, max);
  // Above 0, not just non-zero: on -1 the pointer may be null.
  if (r > 0 && (msg->message == WM_CHAR || msg->message == WM_SYSCHAR))
    msg->wParam = CharToAnsi(msg->wParam);
  return r;
}

extern "C" BOOL WINAPI PeekMessageA(LPMSG msg, HWND hwnd, UINT min, UINT max, UINT flags)
{
  BOOL r = PeekMessageW(msg, hwnd, min, max, flags);
  if (r && (msg->message == WM_CHAR || msg->message == WM_SYSCHAR))
    msg->wParam = CharToAnsi(msg->wParam);
  return r;
}

extern "C" BOOL WINAPI WaitMessage()
{
  auto q = CurrentQueue();
  while (true) {
    uint64_t seen;
    {
      std::lock_guard lock(q->mutex);
      seen = q->generation;
    }
    ServeSent(*q);
    PumpPresenter();
    // Sent messages are served above but do not end the wait; only what QS_ALLEVENTS covers does.
    if (GetQueueStatus(QS_ALLEVENTS) >> 16) {
      Ran(*q);
      return TRUE;
    }
    if (win::ThreadStopRequested()) {
      Ran(*q);
      return FALSE;
    }
    DWORD next = std::min<DWORD>(NextTimerIn(q->thread), 10);
    std::unique_lock lock(q->mutex);
    if (q->generation == seen) {
      q->waiting = true;
      q->lastWaitFiltered = false;
      q->changed.wait_for(lock, std::chrono::milliseconds(std::max<DWORD>(next, 1)));
      q->waiting = false;
    }
  }
}

// Works out the status from what is pending now and puts it in both halves: a posted message asked
// for with QS_POSTMESSAGE (8) gives 0x00080008. It keeps no record of what is new since the last
// call.
extern "C" DWORD WINAPI GetQueueStatus(UINT flags)
{
  auto q = CurrentQueue();
  DWORD status = 0;
  {
    std::lock_guard lock(q->mutex);
    if (!q->posted.empty() || q->quit)
      status |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
    if (!q->sent.empty())
      status |= QS_SENDMESSAGE;
    for (auto& raw : q->input) {
      if (!raw.mouse)
        status |= QS_KEY;
      else
        status |= raw.message == WM_MOUSEMOVE ? QS_MOUSEMOVE : QS_MOUSEBUTTON;
    }
  }
  if (FindPaintWindow(q->thread, nullptr))
    status |= QS_PAINT;
  if (NextTimerIn(q->thread) == 0)
    status |= QS_TIMER;
  status &= flags;
  return (status << 16) | status;
}

extern "C" BOOL WINAPI GetInputState() { return (GetQueueStatus(QS_INPUT) >> 16) != 0; }

namespace {

DWORD WaitForMessagesOrObjects(const QueuePtr& q, DWORD count, const HANDLE* handles, DWORD timeout, DWORD mask,
                               DWORD flags)
{
  uint64_t start = Ticks();
  while (true) {
    uint64_t seen;
    {
      std::lock_guard lock(q->mutex);
      seen = q->generation;
    }
    if (count) {
      // The handles are only polled, with a timeout of 0, and come before messages. Any result but
      // WAIT_TIMEOUT goes straight back, a failure included.
      DWORD r = WaitForMultipleObjects(count, handles, (flags & MWMO_WAITALL) ? TRUE : FALSE, 0);
      if (r != WAIT_TIMEOUT)
        return r;
    }
    PumpPresenter();
    if (GetQueueStatus(mask) >> 16)
      return WAIT_OBJECT_0 + count;
    // Comes after the looks, so a timeout of 0 still checks everything once.
    if (timeout != INFINITE && Ticks() - start >= timeout)
      return WAIT_TIMEOUT;
    if (win::ThreadStopRequested()) {
      SetLastError(ERROR_OPERATION_ABORTED);
      return WAIT_FAILED;
    }
    std::unique_lock lock(q->mutex);
    if (q->generation == seen) {
      q->waiting = !count;  // a wait for objects as well is not idle
      q->lastWaitFiltered = false;
      // A signalled handle does not notify this condition, so handles are polled every 2 ms; for
      // messages alone 5 ms will do.
      q->changed.wait_for(lock, std::chrono::milliseconds(count ? 2 : 5));
      q->waiting = false;
    }
  }
}

}  // namespace

extern "C" DWORD WINAPI MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD timeout, DWORD mask,
                                                    DWORD flags)
{
  auto q = CurrentQueue();
  DWORD r = WaitForMessagesOrObjects(q, count, handles, timeout, mask, flags);
  Ran(*q);
  return r;
}

extern "C" DWORD WINAPI MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeout,
                                                  DWORD mask)
{
  return MsgWaitForMultipleObjectsEx(count, handles, timeout, mask, waitAll ? MWMO_WAITALL : 0);
}

extern "C" LRESULT WINAPI DispatchMessageW(const MSG* msg)
{
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A timer with a callback is called directly, so it works without a window, and the window
  // procedure does not see the message.
  if (msg->message == WM_TIMER && msg->lParam) {
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    proc(msg->hwnd, msg->message, msg->wParam, Now());
    return 0;
  }
  if (!msg->hwnd)
    return 0;
  auto w = FindOrFail(msg->hwnd);
  if (!w)
    return 0;
  WNDPROC proc;
  bool ansi;
  {
    Guard g(WindowLock());
    proc = w->proc;
    ansi = w->ansi;
  }
  if (!proc)
    return 0;
  return CallProc(proc, ansi, msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

extern "C" LRESULT WINAPI DispatchMessageA(const MSG* msg)
{
  if (msg && (msg->message == WM_CHAR || msg->message == WM_SYSCHAR)) {
    // Changed in a copy, since the caller's message is const. This undoes the conversion made by
    // GetMessageA and PeekMessageA.
    MSG wide = *msg;
    wide.wParam = CharFromAnsi(msg->wParam);
    return DispatchMessageW(&wide);
  }
  return DispatchMessageW(msg);
}

extern "C" BOOL WINAPI InSendMessage()
{
  auto q = CurrentQueue();
  std::lock_guard lock(q->mutex);
  return !q->receiving.empty();
}

extern "C" DWORD WINAPI InSendMessageEx(LPVOID)
{
  auto q = CurrentQueue();
  std::lock_guard lock(q->mutex);
  if (q->receiving.empty())
    return ISMEX_NOSEND;
  auto& sm = *q->receiving.back();
  DWORD r = sm.noWait ? ISMEX_NOTIFY : ISMEX_SEND;
  if (sm.done && !sm.noWait)
    r |= ISMEX_REPLIED;
  return r;
}

extern "C" BOOL WINAPI ReplyMessage(LRESULT result)
{
  auto q = CurrentQueue();
  std::shared_ptr<SentMessage> sm;
  {
    std::lock_guard lock(q->mutex);
    if (q->receiving.empty())
      return FALSE;
    // Taken out as a shared pointer, so that this queue's lock is released before the sender's is
    // taken.
    sm = q->receiving.back();
  }
  if (sm->done)
    return FALSE;
  if (sm->sender) {
    std::lock_guard lock(sm->sender->mutex);
    // Checked again under the sender's lock, because the sender may have timed out since the first
    // look.
    if (sm->done)
      return FALSE;
    sm->result = result;
    sm->done = true;
    sm->sender->Touch();
    return TRUE;
  }
  sm->result = result;
  sm->done = true;
  return TRUE;
}

extern "C" DWORD WINAPI GetMessagePos()
{
  auto q = CurrentQueue();
  // Each coordinate is cut to 16 bits: x = -5 becomes 0xFFFB, so callers have to read the halves
  // as signed.
  return static_cast<DWORD>(MAKELONG(static_cast<WORD>(q->last.pt.x), static_cast<WORD>(q->last.pt.y)));
}

extern "C" LONG WINAPI GetMessageTime() { return static_cast<LONG>(CurrentQueue()->last.time); }

extern "C" LPARAM WINAPI GetMessageExtraInfo() { return 0; }

// ------------------------------------------------------- TranslateMessage
namespace {

struct KeyChar {
  BYTE vk;
  char16_t plain;
  char16_t shifted;
};

// The US layout's characters of the keys that are not letters.
constexpr KeyChar kKeyChars[] = {
    {'0', u'0', u')'},         {'1', u'1', u'!'},          {'2', u'2', u'@'},          {'3', u'3', u'#'},
    {'4', u'4', u'$'},         {'5', u'5', u'%'},          {'6', u'6', u'^'},          {'7', u'7', u'&'},
    {'8', u'8', u'*'},         {'9', u'9', u'('},          {VK_SPACE, u' ', u' '},     {VK_RETURN, u'\r', u'\r'},
    {VK_BACK, u'\b', u'\b'},   {VK_TAB, u'\t', u'\t'},     {VK_ESCAPE, 0x1B, 0x1B},    {VK_OEM_1, u';', u':'},
    {VK_OEM_PLUS, u'=', u'+'}, {VK_OEM_COMMA, u',', u'<'}, {VK_OEM_MINUS, u'-', u'_'}, {VK_OEM_PERIOD, u'.', u'>'},
    {VK_OEM_2, u'/', u'?'},    {VK_OEM_3, u'`', u'~'},     {VK_OEM_4, u'[', u'{'},     {VK_OEM_5, u'\\', u'|'},
    {VK_OEM_6, u']', u'}'},    {VK_OEM_7, u'\'', u'"'},    {VK_NUMPAD0, u'0', u'0'},   {VK_NUMPAD1, u'1', u'1'},
    {VK_NUMPAD2, u'2', u'2'},  {VK_NUMPAD3, u'3', u'3'},   {VK_NUMPAD4, u'4', u'4'},   {VK_NUMPAD5, u'5', u'5'},
    {VK_NUMPAD6, u'6', u'6'},  {VK_NUMPAD7, u'7', u'7'},   {VK_NUMPAD8, u'8', u'8'},   {VK_NUMPAD9, u'9', u'9'},
    {VK_MULTIPLY, u'*', u'*'}, {VK_ADD, u'+', u'+'},       {VK_SUBTRACT, u'-', u'-'},  {VK_DECIMAL, u'.', u'.'},
    {VK_DIVIDE, u'/', u'/'},
};

// Returns 0 for a key that gives no character. Ctrl turns letters into control codes, so Ctrl+C
// gives 'C' - 'A' + 1 = 3, and Ctrl+Enter gives a line feed.
char16_t CharOfKey(BYTE vk, bool shift, bool caps, bool ctrl)
{
  if (vk >= 'A' && vk <= 'Z') {
    if (ctrl)
      return static_cast<char16_t>(vk - 'A' + 1);
    // Shift and Caps Lock cancel each other, and only for letters; the table's keys look at Shift
    // alone.
    bool upper = shift != caps;
    return static_cast<char16_t>(upper ? vk : vk - 'A' + 'a');
  }
  if (ctrl)
    return vk == VK_RETURN ? u'\n' : 0;
  for (const auto& k : kKeyChars)
    if (k.vk == vk)
      return shift ? k.shifted : k.plain;
  return 0;
}

}  // namespace

extern "C" BOOL WINAPI TranslateMessage(const MSG* msg)
{
  if (!msg)
    return FALSE;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) {
    // Key releases count as translated although they post no character.
    return msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP;
  }
  char16_t ch;
  if (msg->wParam == VK_PACKET) {
    // VK_PACKET carries the character itself in the high word of lParam, so the keyboard state is
    // not asked.
    ch = static_cast<char16_t>(HIWORD(msg->lParam));
  } else {
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool caps = (GetKeyState(VK_CAPITAL) & 1) != 0;
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    bool alt = GetKeyState(VK_MENU) < 0;
    // Ctrl and Alt together give no character.
    ch = alt && ctrl ? 0 : CharOfKey(static_cast<BYTE>(msg->wParam), shift, caps, ctrl);
  }
  if (ch) {
    UINT charMsg = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    auto q = CurrentQueue();
    std::lock_guard lock(q->mutex);
    // In front of what was posted later: the character follows its key.
    q->posted.push_front(MSG{msg->hwnd, charMsg, ch, msg->lParam, msg->time, msg->pt});
    q->Touch();
  }
  return TRUE;
}
