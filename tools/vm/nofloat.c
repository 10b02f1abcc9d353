// Linked into the VM's busybox and only24 in place of libgcc's floating-point
// helpers. The VM's e500v2, like the receivers' PowerPC 405, has no floating-point
// unit, and Debian's libgcc has these helpers only for a core with one: linked,
// they would bring floating-point instructions back. Both are built soft-float,
// busybox without its fractional durations and dd's rate line, and the VM's
// scripts compute nothing in floating point; a path that still does (awk, %f,
// seq ...) says so and stops instead of going wrong.
#include <unistd.h>

static void no_float(const char* name) {
  static const char text[] = "built without floating point: ";
  write(2, text, sizeof text - 1);
  const char* end = name;
  while (*end) end++;
  write(2, name, end - name);
  write(2, "\n", 1);
  _exit(134);
}

#define NO_FLOAT(name) \
  void name(void) { no_float(#name); }
NO_FLOAT(__adddf3)
NO_FLOAT(__subdf3)
NO_FLOAT(__muldf3)
NO_FLOAT(__divdf3)
NO_FLOAT(__negdf2)
NO_FLOAT(__eqdf2)
NO_FLOAT(__nedf2)
NO_FLOAT(__gedf2)
NO_FLOAT(__gtdf2)
NO_FLOAT(__ledf2)
NO_FLOAT(__ltdf2)
NO_FLOAT(__unorddf2)
NO_FLOAT(__fixdfsi)
NO_FLOAT(__fixunsdfsi)
NO_FLOAT(__fixdfdi)
NO_FLOAT(__fixunsdfdi)
NO_FLOAT(__floatsidf)
NO_FLOAT(__floatunsidf)
NO_FLOAT(__floatdidf)
NO_FLOAT(__floatundidf)
NO_FLOAT(__extendsfdf2)
NO_FLOAT(__truncdfsf2)
NO_FLOAT(__addsf3)
NO_FLOAT(__subsf3)
NO_FLOAT(__mulsf3)
NO_FLOAT(__divsf3)
NO_FLOAT(__eqsf2)
NO_FLOAT(__nesf2)
NO_FLOAT(__gesf2)
NO_FLOAT(__gtsf2)
NO_FLOAT(__lesf2)
NO_FLOAT(__ltsf2)
NO_FLOAT(__unordsf2)
NO_FLOAT(__fixsfsi)
NO_FLOAT(__fixunssfsi)
NO_FLOAT(__floatsisf)
NO_FLOAT(__floatunsisf)
