// A QEMU TCG plugin that counts the guest instructions executed at addresses
// in [low, high) (one program, linked where no other process of the VM has
// code) and logs, with the running count, every call of the functions named by
// mark= and every return from them. Calls are found as the branches with link
// that end a translation block, returns as the next block at such a branch's
// return address, so a frame that never returns (exec, the C library's start)
// does not confuse the count; a marked function reached by a tail call takes
// over its caller's frame. Used by receiver_instructions.sh.
//
//   -plugin insn_count.so,out=EVENTS,low=0x30000000,high=0x30100000,mark=0x30000500,...
//
// Each line of EVENTS: "COUNT enter ADDRESS", "COUNT leave ADDRESS", and at the
// end "COUNT total".
#include <inttypes.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// The few declarations of QEMU's plugin interface (version 1, QEMU 7.2) used
// here; Debian ships no qemu-plugin.h.
typedef uint64_t qemu_plugin_id_t;
typedef struct qemu_info_t qemu_info_t;
struct qemu_plugin_tb;
struct qemu_plugin_insn;
enum qemu_plugin_cb_flags { QEMU_PLUGIN_CB_NO_REGS, QEMU_PLUGIN_CB_R_REGS, QEMU_PLUGIN_CB_RW_REGS };
typedef void (*qemu_plugin_vcpu_tb_trans_cb_t)(qemu_plugin_id_t id, struct qemu_plugin_tb* tb);
typedef void (*qemu_plugin_vcpu_udata_cb_t)(unsigned int vcpu_index, void* userdata);
typedef void (*qemu_plugin_udata_cb_t)(qemu_plugin_id_t id, void* userdata);
void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t id, qemu_plugin_vcpu_tb_trans_cb_t cb);
void qemu_plugin_register_vcpu_tb_exec_cb(struct qemu_plugin_tb* tb, qemu_plugin_vcpu_udata_cb_t cb,
                                          enum qemu_plugin_cb_flags flags, void* userdata);
size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb* tb);
uint64_t qemu_plugin_tb_vaddr(const struct qemu_plugin_tb* tb);
struct qemu_plugin_insn* qemu_plugin_tb_get_insn(const struct qemu_plugin_tb* tb, size_t index);
const void* qemu_plugin_insn_data(const struct qemu_plugin_insn* insn);
size_t qemu_plugin_insn_size(const struct qemu_plugin_insn* insn);
uint64_t qemu_plugin_insn_vaddr(const struct qemu_plugin_insn* insn);
void qemu_plugin_register_atexit_cb(qemu_plugin_id_t id, qemu_plugin_udata_cb_t cb, void* userdata);

__attribute__((visibility("default"))) int qemu_plugin_version = 1;

enum { kMaxMarks = 64, kMaxDepth = 4096 };

struct Block {
  uint64_t vaddr;
  uint64_t count;
  uint64_t returnTo;  // 0: the block ends in no call
};

struct Frame {
  uint64_t returnTo;
  uint64_t target;
};

static FILE* events;
static uint64_t low, high, marks[kMaxMarks];
static int markCount;
static uint64_t executed;
static struct Frame stack[kMaxDepth];
static int depth;
static bool targetPending;

static bool Marked(uint64_t address) {
  for (int i = 0; i < markCount; i++) {
    if (marks[i] == address) return true;
  }
  return false;
}

static void Executed(unsigned int vcpu, void* data) {
  (void)vcpu;
  const struct Block* b = data;
  if (targetPending) {  // the first block after a call is the callee's
    targetPending = false;
    stack[depth - 1].target = b->vaddr;
    if (Marked(b->vaddr)) fprintf(events, "%" PRIu64 " enter 0x%" PRIx64 "\n", executed, b->vaddr);
  } else if (depth > 0 && stack[depth - 1].target != b->vaddr && Marked(b->vaddr)) {
    // Reached by a tail call: it returns where its caller would have.
    stack[depth - 1].target = b->vaddr;
    fprintf(events, "%" PRIu64 " enter 0x%" PRIx64 "\n", executed, b->vaddr);
  } else {
    for (int i = depth - 1; i >= 0; i--) {
      if (stack[i].returnTo != b->vaddr) continue;
      for (int j = depth - 1; j >= i; j--) {
        if (Marked(stack[j].target)) {
          fprintf(events, "%" PRIu64 " leave 0x%" PRIx64 "\n", executed, stack[j].target);
        }
      }
      depth = i;
      break;
    }
  }
  executed += b->count;
  if (b->returnTo != 0 && depth < kMaxDepth) {
    stack[depth].returnTo = b->returnTo;
    stack[depth].target = 0;
    depth++;
    targetPending = true;
  }
}

// Whether the big-endian PowerPC instruction is a branch that sets the link register.
static bool IsCall(const uint8_t* insn) {
  uint32_t word = (uint32_t)insn[0] << 24 | (uint32_t)insn[1] << 16 | (uint32_t)insn[2] << 8 | insn[3];
  uint32_t opcode = word >> 26, extended = (word >> 1) & 0x3FF;
  if ((word & 1) == 0) return false;
  return opcode == 18 || opcode == 16 || (opcode == 19 && (extended == 16 || extended == 528));
}

static void Translated(qemu_plugin_id_t id, struct qemu_plugin_tb* tb) {
  (void)id;
  uint64_t vaddr = qemu_plugin_tb_vaddr(tb);
  size_t n = qemu_plugin_tb_n_insns(tb);
  if (vaddr < low || vaddr >= high || n == 0) return;
  struct Block* b = calloc(1, sizeof *b);
  if (b == NULL) return;
  b->vaddr = vaddr;
  b->count = n;
  struct qemu_plugin_insn* last = qemu_plugin_tb_get_insn(tb, n - 1);
  if (qemu_plugin_insn_size(last) == 4 && IsCall(qemu_plugin_insn_data(last))) {
    b->returnTo = qemu_plugin_insn_vaddr(last) + 4;
  }
  qemu_plugin_register_vcpu_tb_exec_cb(tb, Executed, QEMU_PLUGIN_CB_NO_REGS, b);
}

static void Exited(qemu_plugin_id_t id, void* data) {
  (void)id;
  (void)data;
  fprintf(events, "%" PRIu64 " total\n", executed);
  fclose(events);
}

__attribute__((visibility("default"))) int qemu_plugin_install(qemu_plugin_id_t id,
                                                               const qemu_info_t* info, int argc,
                                                               char** argv) {
  (void)info;
  const char* file = NULL;
  for (int i = 0; i < argc; i++) {
    if (strncmp(argv[i], "out=", 4) == 0) {
      file = argv[i] + 4;
    } else if (strncmp(argv[i], "low=", 4) == 0) {
      low = strtoull(argv[i] + 4, NULL, 0);
    } else if (strncmp(argv[i], "high=", 5) == 0) {
      high = strtoull(argv[i] + 5, NULL, 0);
    } else if (strncmp(argv[i], "mark=", 5) == 0 && markCount < kMaxMarks) {
      marks[markCount++] = strtoull(argv[i] + 5, NULL, 0);
    } else {
      fprintf(stderr, "insn_count: unknown argument %s\n", argv[i]);
      return -1;
    }
  }
  if (file == NULL || low >= high) {
    fprintf(stderr, "insn_count: needs out=, low= and high=\n");
    return -1;
  }
  events = fopen(file, "w");
  if (events == NULL) {
    perror(file);
    return -1;
  }
  setvbuf(events, NULL, _IOLBF, 0);
  qemu_plugin_register_vcpu_tb_trans_cb(id, Translated);
  qemu_plugin_register_atexit_cb(id, Exited, NULL);
  return 0;
}
