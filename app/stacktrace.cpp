#include "app/stacktrace.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>
#include <ucontext.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static void* traceFrames[STACKTRACE_FRAMES];
static int traceCount;
static bool traceStartsAtFault;  // frame 0 is the faulting instruction itself, not a return
// __cxa_demangle wants a malloc'd buffer it may grow; it is made at start-up so that a fault
// in the allocator does not stop the common names from being shown.
static char* traceNameBuffer;
static size_t traceNameSize;

void StackTracePrime() {
  void* warm[2];
  backtrace(warm, 2);  // the first call loads the unwinder library
  if (!traceNameBuffer) {
    traceNameSize = 1024;
    traceNameBuffer = static_cast<char*>(malloc(traceNameSize));
  }
}

static void* StackTraceFaultPc(const void* ucontext) {
#if defined(__x86_64__)
  if (ucontext)
    return reinterpret_cast<void*>(
        static_cast<const ucontext_t*>(ucontext)->uc_mcontext.gregs[REG_RIP]);
#endif
  (void)ucontext;
  return nullptr;
}

void StackTraceCaptureSignal(const void* ucontext) {
  void* raw[STACKTRACE_FRAMES];
  int n = backtrace(raw, STACKTRACE_FRAMES);
  void* pc = StackTraceFaultPc(ucontext);
  // The unwinder walks from the handler through the signal frame to the faulting
  // instruction; everything before it is the handler's own.
  int start = 1;
  for (int i = 0; pc && i < n; i++) {
    if (raw[i] == pc) {
      start = i + 1;
      break;
    }
  }
  traceCount = 0;
  traceStartsAtFault = pc != nullptr;
  if (pc) traceFrames[traceCount++] = pc;
  for (int i = start; i < n && traceCount < STACKTRACE_FRAMES; i++) traceFrames[traceCount++] = raw[i];
}

void StackTraceCaptureHere() {
  void* raw[STACKTRACE_FRAMES];
  int n = backtrace(raw, STACKTRACE_FRAMES);
  traceCount = 0;
  traceStartsAtFault = false;
  for (int i = 1; i < n; i++) traceFrames[traceCount++] = raw[i];  // not this function
}

static const char* StackTraceDemangle(const char* name) {
  int status = -1;
  if (traceNameBuffer) {
    char* out = abi::__cxa_demangle(name, traceNameBuffer, &traceNameSize, &status);
    if (status == 0 && out) {
      traceNameBuffer = out;
      return out;
    }
  }
  return name;
}

static void StackTraceLine(char* line, size_t capacity, int index, void* address) {
  // A return address points after its call: the call itself is one byte earlier.
  uintptr_t at = reinterpret_cast<uintptr_t>(address);
  if (index > 0 || !traceStartsAtFault) at -= 1;
  Dl_info info;
  link_map* map = nullptr;
  if (!dladdr1(reinterpret_cast<void*>(at), &info, reinterpret_cast<void**>(&map),
               RTLD_DL_LINKMAP) ||
      !map) {
    snprintf(line, capacity, "#%d ?? (0x%zx)\n", index, size_t(at));
    return;
  }
  const char* module = info.dli_fname && info.dli_fname[0] ? info.dli_fname : "?";
  if (const char* slash = strrchr(module, '/')) module = slash + 1;
  // Relative to where the module was loaded: the address addr2line reads in the file.
  size_t offset = size_t(at - map->l_addr);
  if (info.dli_sname && info.dli_saddr) {
    size_t into = size_t(at - reinterpret_cast<uintptr_t>(info.dli_saddr));
    snprintf(line, capacity, "#%d %s+0x%zx (%s+0x%zx)\n", index,
             StackTraceDemangle(info.dli_sname), into, module, offset);
  } else {
    snprintf(line, capacity, "#%d ?? (%s+0x%zx)\n", index, module, offset);
  }
}

size_t StackTraceFormat(char* out, size_t capacity) {
  if (capacity == 0) return 0;
  size_t length = 0;
  out[0] = 0;
  for (int i = 0; i < traceCount && length + 1 < capacity; i++) {
    char line[1024];
    StackTraceLine(line, sizeof line, i, traceFrames[i]);
    size_t n = strlen(line);
    if (n > capacity - 1 - length) n = capacity - 1 - length;
    memcpy(out + length, line, n);
    length += n;
    out[length] = 0;
  }
  return length;
}
