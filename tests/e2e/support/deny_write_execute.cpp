// Runs a program as systemd runs a unit with NoNewPrivileges=yes, LockPersonality=yes and
// MemoryDenyWriteExecute=yes: no new privileges, and a seccomp filter that refuses, with
// EPERM, memory that is writable and executable at once (mmap), memory made executable
// later (mprotect, pkey_mprotect), executable shared memory (shmat) and any change of the
// execution domain (personality). Usage: deny-write-execute PROGRAM [ARGUMENTS...]

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/shm.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr unsigned kRefuse = SECCOMP_RET_ERRNO | EPERM;
constexpr unsigned kArgument0 = offsetof(seccomp_data, args);
constexpr unsigned kArgument2 = offsetof(seccomp_data, args) + 2 * sizeof(__u64);

std::vector<sock_filter> memoryAndPersonalityFilter()
{
    std::vector<sock_filter> f;
    auto add = [&](std::initializer_list<sock_filter> block) { f.insert(f.end(), block); };
    add({BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
         BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0), BPF_STMT(BPF_RET | BPF_K, kRefuse)});
    // Each block: this system call, or on to the next block.
    // mmap: refused when both PROT_WRITE and PROT_EXEC are asked for.
    add({BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)), BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_mmap, 0, 5),
         BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kArgument2), BPF_STMT(BPF_ALU | BPF_AND | BPF_K, PROT_WRITE | PROT_EXEC),
         BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, PROT_WRITE | PROT_EXEC, 0, 1), BPF_STMT(BPF_RET | BPF_K, kRefuse),
         BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW)});
    // mprotect, pkey_mprotect: refused when PROT_EXEC is asked for; shmat with SHM_EXEC.
    for (const auto& [call, flag] : {std::pair {SYS_mprotect, PROT_EXEC}, std::pair {SYS_pkey_mprotect, PROT_EXEC},
                                     std::pair {SYS_shmat, SHM_EXEC}}) {
        add({BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
             BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, unsigned(call), 0, 4), BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kArgument2),
             BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, unsigned(flag), 0, 1), BPF_STMT(BPF_RET | BPF_K, kRefuse),
             BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW)});
    }
    // personality: only the query (0xffffffff) and the Linux domain (0).
    add({BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
         BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_personality, 0, 5), BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kArgument0),
         BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0xffffffffu, 2, 0), BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 1, 0),
         BPF_STMT(BPF_RET | BPF_K, kRefuse), BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW)});
    add({BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW)});
    return f;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [ARGUMENTS...]\n", argv[0]);
        return 2;
    }
    std::vector<sock_filter> filter = memoryAndPersonalityFilter();
    const sock_fprog program {static_cast<unsigned short>(filter.size()), filter.data()};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
        std::fprintf(stderr, "%s: cannot install the filter: %s\n", argv[0], std::strerror(errno));
        return 1;
    }
    execvp(argv[1], argv + 1);
    std::fprintf(stderr, "%s: cannot run %s: %s\n", argv[0], argv[1], std::strerror(errno));
    return 127;
}
