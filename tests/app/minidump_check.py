#!/usr/bin/env python3
"""Reads a minidump by the published format and checks what a crash dump must hold.

Independent of the program's writer: it knows only the file format. Usage:
  minidump_check.py DUMP SIGNAL
Checks the header ("MDMP", version), the stream directory, the system information (x86-64,
Linux), the exception stream (code = SIGNAL), the faulting thread in the thread list with its
context, its stack memory covering the stack pointer, the instruction pointer inside a listed
module, and the Linux maps stream. Prints one line per finding; exits 1 on the first failure.
"""

import struct
import sys

THREAD_LIST, MODULE_LIST, MEMORY_LIST, EXCEPTION, SYSTEM_INFO, MISC_INFO = 3, 4, 5, 6, 7, 15
LINUX_MAPS = 0x47670009


def fail(why):
    print("FAIL: " + why)
    sys.exit(1)


def read_string(data, rva):
    (length,) = struct.unpack_from("<I", data, rva)
    return data[rva + 4:rva + 4 + length].decode("utf-16-le")


def main(path, signal):
    data = open(path, "rb").read()
    if len(data) < 32:
        fail("shorter than a header")
    sig, version, count, dir_rva, _checksum, _stamp, _flags = struct.unpack_from("<IIIIIIQ", data, 0)
    if sig != 0x504D444D:
        fail("signature %08x" % sig)
    if version & 0xFFFF != 0xA793:
        fail("version %x" % version)
    streams = {}
    for i in range(count):
        stype, size, rva = struct.unpack_from("<III", data, dir_rva + 12 * i)
        if rva + size > len(data):
            fail("stream %x leaves the file" % stype)
        streams[stype] = (rva, size)
    print("streams: " + " ".join("%x" % s for s in sorted(streams)))
    for needed in (THREAD_LIST, MODULE_LIST, MEMORY_LIST, EXCEPTION, SYSTEM_INFO, LINUX_MAPS):
        if needed not in streams:
            fail("no stream %x" % needed)

    rva, _ = streams[SYSTEM_INFO]
    arch, level, revision, cpus, product, major, minor, build, platform, csd = \
        struct.unpack_from("<HHHBBIIIII", data, rva)
    if arch != 9:
        fail("architecture %d is not x86-64" % arch)
    if platform != 0x8201:
        fail("platform %x is not Linux" % platform)
    print("system: x86-64 Linux %d.%d.%d, %d processors, %s" % (major, minor, build, cpus, read_string(data, csd)))

    rva, _ = streams[EXCEPTION]
    thread_id, _align, code, flags, _rec, address, nparams, _unused = struct.unpack_from("<IIIIQQII", data, rva)
    ctx_size, ctx_rva = struct.unpack_from("<II", data, rva + 160)
    if code != signal:
        fail("exception code %d is not signal %d" % (code, signal))
    print("exception: signal %d, code %d, address %x, thread %d" % (code, flags, address, thread_id))

    rva, _ = streams[THREAD_LIST]
    (nthreads,) = struct.unpack_from("<I", data, rva)
    thread = None
    for i in range(nthreads):
        tid, _s, _pc, _p, _teb, stack_start, stack_size, stack_rva, tctx_size, tctx_rva = \
            struct.unpack_from("<IIIIQQIIII", data, rva + 4 + 48 * i)
        if tid == thread_id:
            thread = (stack_start, stack_size, stack_rva, tctx_size, tctx_rva)
    if not thread:
        fail("the faulting thread is not in the thread list")
    stack_start, stack_size, stack_rva, tctx_size, tctx_rva = thread
    if tctx_size != 1232 or ctx_size != 1232:
        fail("context sizes %d, %d are not those of x86-64" % (tctx_size, ctx_size))
    (context_flags,) = struct.unpack_from("<I", data, tctx_rva + 0x30)
    if context_flags & 0x00100000 == 0:
        fail("context flags %x are not x86-64" % context_flags)
    (rsp,) = struct.unpack_from("<Q", data, tctx_rva + 0x98)
    (rip,) = struct.unpack_from("<Q", data, tctx_rva + 0xF8)
    if not (stack_start <= rsp < stack_start + stack_size):
        fail("stack %x+%x does not cover rsp %x" % (stack_start, stack_size, rsp))
    if stack_rva + stack_size > len(data):
        fail("stack memory leaves the file")
    print("thread: rsp %x in stack %x+%x, rip %x" % (rsp, stack_start, stack_size, rip))

    rva, _ = streams[MEMORY_LIST]
    (nranges,) = struct.unpack_from("<I", data, rva)
    ranges = [struct.unpack_from("<QII", data, rva + 4 + 16 * i) for i in range(nranges)]
    if not any(start == stack_start and size == stack_size for start, size, _ in ranges):
        fail("the stack is not in the memory list")

    rva, _ = streams[MODULE_LIST]
    (nmodules,) = struct.unpack_from("<I", data, rva)
    owner = None
    for i in range(nmodules):
        base, size, _sum, _stamp, name_rva = struct.unpack_from("<QIIII", data, rva + 4 + 108 * i)
        if base <= rip < base + size:
            owner = read_string(data, name_rva)
    if not owner:
        fail("rip %x lies in no listed module (%d modules)" % (rip, nmodules))
    print("modules: %d, rip in %s" % (nmodules, owner))

    rva, size = streams[LINUX_MAPS]
    maps = data[rva:rva + size].decode("utf-8", "replace")
    if owner not in maps:
        fail("the maps stream does not list " + owner)
    print("maps: %d lines" % maps.count("\n"))
    if MISC_INFO in streams:
        rva, _ = streams[MISC_INFO]
        size, flags1, pid = struct.unpack_from("<III", data, rva)
        if flags1 & 1:
            print("process: %d" % pid)
    print("OK")


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]))
