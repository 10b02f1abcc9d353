// only24 LIST PROGRAM [ARG...]: runs PROGRAM under a seccomp filter that
// answers ENOSYS to every system call whose number LIST does not name (one
// "NUMBER NAME" a line, # starts a comment), so that a modern kernel offers
// what Linux 2.4 offered and every fallback for a newer call runs for real.
// The filter stays on across fork and exec: the shell commands see it too.
#include <errno.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <unistd.h>

enum { kMaxCalls = 1024 };

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: only24 LIST PROGRAM [ARG...]\n");
    return 2;
  }
  FILE* list = fopen(argv[1], "r");
  if (!list) {
    perror(argv[1]);
    return 2;
  }
  static struct sock_filter prog[4 + 2 * kMaxCalls + 1];
  int n = 0, calls = 0;
  prog[n++] =
      (struct sock_filter)BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch));
  prog[n++] = (struct sock_filter)BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_PPC, 1, 0);
  prog[n++] = (struct sock_filter)BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS);
  prog[n++] =
      (struct sock_filter)BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr));
  char line[256];
  while (fgets(line, sizeof line, list)) {
    char* end;
    long nr = strtol(line, &end, 10);
    if (line[0] == '#' || end == line) continue;
    if (nr < 0 || nr > 4095 || calls == kMaxCalls) {
      fprintf(stderr, "only24: bad line in %s: %s", argv[1], line);
      return 2;
    }
    prog[n++] = (struct sock_filter)BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, (unsigned)nr, 0, 1);
    prog[n++] = (struct sock_filter)BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
    calls++;
  }
  fclose(list);
  if (calls == 0) {
    fprintf(stderr, "only24: no system call in %s\n", argv[1]);
    return 2;
  }
  prog[n++] = (struct sock_filter)BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS);
  struct sock_fprog fprog = {(unsigned short)n, prog};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &fprog) != 0) {
    perror("only24: seccomp");
    return 2;
  }
  fprintf(stderr, "only24: %d system calls of Linux 2.4 allowed\n", calls);
  execv(argv[2], argv + 2);
  perror(argv[2]);
  return 127;
}
