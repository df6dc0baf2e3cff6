#include "ZV_process_limits.h"

#include <csignal>
#include <initializer_list>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZV_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZV_SANITIZER 1
#endif
#endif

#ifdef ZV_SANITIZER
// Read by the sanitizer before main; the environment's options still come on top. Only the one built in is
// called.
extern "C" const char* __asan_default_options()
{
    return "hard_rss_limit_mb=2048";
}
extern "C" const char* __tsan_default_options()
{
    return "hard_rss_limit_mb=2048";
}
#endif

namespace {

bool setLimit(int resource, rlim_t soft, rlim_t hard)
{
    const rlimit limit{soft, hard};
    return ::setrlimit(resource, &limit) == 0;
}

} // namespace

bool closeInheritedDescriptors()
{
    if (::close_range(STDERR_FILENO + 1, ~0u, 0) == 0)
        return true;
    // A kernel older than the call: every number up to the limit of open descriptors.
    rlimit open{};
    if (::getrlimit(RLIMIT_NOFILE, &open) != 0)
        return false;
    for (rlim_t fd = STDERR_FILENO + 1; fd < open.rlim_cur; ++fd)
        ::close(int(fd));
    return true;
}

bool limitProcess(int dataMiB, int cpuSeconds, int wallSeconds)
{
    bool ok = setLimit(RLIMIT_CORE, 0, 0);
#ifndef ZV_SANITIZER
    const rlim_t data = rlim_t(dataMiB) << 20;
    ok = ok && setLimit(RLIMIT_DATA, data, data);
#else
    (void)dataMiB;
#endif
    ok = ok && setLimit(RLIMIT_CPU, rlim_t(cpuSeconds), rlim_t(cpuSeconds) + 1);
    // A signal ignored or blocked in the panel stays so across exec: both limits' signals end the process.
    sigset_t limitSignals;
    sigemptyset(&limitSignals);
    for (const int number : {SIGALRM, SIGXCPU}) {
        ok = ok && std::signal(number, SIG_DFL) != SIG_ERR;
        sigaddset(&limitSignals, number);
    }
    ok = ok && ::sigprocmask(SIG_UNBLOCK, &limitSignals, nullptr) == 0;
    ::alarm(unsigned(wallSeconds));
    return ok;
}

bool endWithParent()
{
    return ::prctl(PR_SET_PDEATHSIG, SIGKILL) == 0;
}
