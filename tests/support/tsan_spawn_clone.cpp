// Linked into the tests of a ThreadSanitizer build only.
//
// QProcess starts its child with clone(CLONE_VM | CLONE_VFORK): the child runs
// in the parent's memory, on the parent thread's thread-local storage, until
// it executes the program. The sanitizer's runtime wraps clone as a fork: it
// prepares before the call, then tidies up once in the child and once in the
// parent. With the memory shared, both tidy-ups land on the parent thread's
// state, so its counter of ignored interceptors ends at -1: from then on the
// sanitizer no longer sees that thread lock or unlock a mutex, create
// ordering through a condition variable, or report a race. It then reports
// races between that thread and others that a mutex does order, and misses
// real ones.
//
// Dropping CLONE_VM turns such a clone into a fork that still suspends the
// parent until the child has executed its program (CLONE_VFORK stays), which
// the runtime follows correctly; the runtime's own vfork does the same. A
// clone that sets up its own thread-local storage (a thread) is passed on
// unchanged.
#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

#include <cstdarg>

extern "C" int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...) noexcept {
  va_list rest;
  va_start(rest, arg);
  pid_t* parent_tid = va_arg(rest, pid_t*);
  void* tls = va_arg(rest, void*);
  pid_t* child_tid = va_arg(rest, pid_t*);
  va_end(rest);
  using Clone = int (*)(int (*)(void*), void*, int, void*, ...);
  static const auto next = reinterpret_cast<Clone>(dlsym(RTLD_NEXT, "clone"));
  if ((flags & CLONE_VM) && (flags & CLONE_VFORK) && !(flags & CLONE_SETTLS)) flags &= ~CLONE_VM;
  return next(fn, stack, flags, arg, parent_tid, tls, child_tid);
}
