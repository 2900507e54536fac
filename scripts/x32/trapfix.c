/* trapfix.so: preloaded into every 32-bit program of the 32-bit test system.
 *
 * qemu-user fills sigcontext.trapno with -1 for SIGSEGV, SIGILL, SIGFPE and
 * SIGBUS. Wine's i386 signal handlers decide by trapno, so every access
 * violation would arrive as an illegal instruction: IsBadWritePtr, guard pages,
 * structured exception handling and even the creation of a prefix break. This
 * wraps the handlers installed through sigaction() and, only where trapno is -1,
 * writes the trap number a real i386 kernel reports.
 *
 * Freestanding on purpose: no libc headers, no TLS and no stack protector, as
 * the handler may run with Windows' %fs/%gs loaded. */
typedef unsigned int u32;
struct ksigaction { void *handler; u32 mask[32]; int flags; void *restorer; }; /* glibc i386 layout */
typedef struct { int si_signo, si_errno, si_code; } siginfo_head;
extern void *dlsym(void *, const char *);
#define RTLD_NEXT ((void *)-1)
#define SA_SIGINFO 4
enum { SIGILL = 4, SIGBUS = 7, SIGFPE = 8, SIGSEGV = 11 };
#define REG_TRAPNO 12
#define REG_ERR 13
typedef void (*handler_t)(int, void *, void *);
static handler_t real_handler[32];
static int (*real_sigaction)(int, const struct ksigaction *, struct ksigaction *);

static void fix_handler(int sig, void *info, void *uc)
{
    int *gregs = (int *)((char *)uc + 20); /* uc_flags, uc_link, stack_t (12 bytes), then gregs */
    int code = ((siginfo_head *)info)->si_code;
    if (gregs[REG_TRAPNO] == -1) {
        switch (sig) {
        case SIGSEGV:
            gregs[REG_TRAPNO] = code == 0x80 /* SI_KERNEL */ ? 13 : 14;
            if (gregs[REG_TRAPNO] == 14)
                gregs[REG_ERR] |= 4 | (code == 2 /* SEGV_ACCERR */ ? 1 : 0);
            break;
        case SIGILL: gregs[REG_TRAPNO] = 6; break;
        case SIGFPE: gregs[REG_TRAPNO] = code == 1 /* FPE_INTDIV */ ? 0 : code == 2 /* FPE_INTOVF */ ? 4 : 16; break;
        case SIGBUS: gregs[REG_TRAPNO] = 17; break;
        }
    }
    real_handler[sig](sig, info, uc);
}

int sigaction(int sig, const struct ksigaction *act, struct ksigaction *old)
{
    if (!real_sigaction)
        real_sigaction = (int (*)(int, const struct ksigaction *, struct ksigaction *))dlsym(RTLD_NEXT, "sigaction");
    if (act && (sig == SIGSEGV || sig == SIGILL || sig == SIGFPE || sig == SIGBUS)
        && (act->flags & SA_SIGINFO) && act->handler && act->handler != (void *)fix_handler) {
        struct ksigaction copy = *act;
        real_handler[sig] = (handler_t)act->handler;
        copy.handler = (void *)fix_handler;
        return real_sigaction(sig, &copy, old);
    }
    return real_sigaction(sig, act, old);
}
