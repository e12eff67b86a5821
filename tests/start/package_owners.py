#!/usr/bin/env python3
"""package_owners.py TRACE START_PACKAGE...

Reads an strace log of successful execve/open/openat calls and prints every
file used that belongs to an installed package which a fresh Debian machine
would not have after `apt-get install --no-install-recommends START_PACKAGE...`:
the packages every Debian system has (Essential, or Priority required), the
start packages, and what these depend on (Depends, Pre-Depends), alternatives
taken as apt takes them, the first one that can be had. Exit status 1 when
there is such a file."""
import glob
import os
import re
import subprocess
import sys


def installed_packages():
    fields = "${Package}\t${Status}\t${Priority}\t${Essential}\t${Depends}\t${Pre-Depends}\t${Provides}\n"
    out = subprocess.run(["dpkg-query", "-W", "-f", fields], check=True,
                         capture_output=True, text=True).stdout
    packages, providers = {}, {}
    for line in out.splitlines():
        name, status, priority, essential, depends, pre, provides = line.split("\t")
        if not status.endswith(" installed"):
            continue
        packages[name] = {"base": essential == "yes" or priority == "required",
                          "depends": ", ".join(d for d in (pre, depends) if d)}
        for p in filter(None, (x.strip() for x in provides.split(","))):
            providers.setdefault(bare(p), []).append(name)
    return packages, providers


def bare(relation):
    """'libc6 (>= 2.34)' or 'python3:any' -> 'libc6', 'python3'."""
    return re.split(r"[\s(:\[]", relation.strip(), maxsplit=1)[0]


def closure(roots, packages, providers):
    chosen, todo = set(), list(roots)
    while todo:
        name = todo.pop()
        if name in chosen:
            continue
        chosen.add(name)
        for group in filter(None, (g.strip() for g in packages[name]["depends"].split(","))):
            for alternative in (bare(a) for a in group.split("|")):
                can = [alternative] if alternative in packages else providers.get(alternative, [])
                if can:
                    todo.append(can[0])
                    break
            else:
                sys.exit(f"{name} depends on {group}, which is not installed here")
    return chosen


def file_owners():
    """Every packaged file, through its links, to the packages that ship it or
    a link to it (libfoo.so.1.2 belongs to libfoo1, and libfoo-dev's libfoo.so
    leads there too)."""
    owners = {}
    for listing in glob.glob("/var/lib/dpkg/info/*.list"):
        package = os.path.basename(listing)[:-len(".list")].split(":")[0]
        with open(listing, encoding="utf-8", errors="surrogateescape") as f:
            for path in f.read().splitlines():
                if os.path.isfile(path):
                    owners.setdefault(os.path.realpath(path), set()).add(package)
    return owners


# Folders whose files are read because they are there, each one a choice the
# reader makes when it lists the folder; on a machine without them the reader
# goes on with what it finds: pkg-config's and fontconfig's configuration, the
# dynamic linker's extra folders, cursor themes, the linker's plugins (ar and ld
# load every plugin there, clang's with the LLVM library it links).
SCANNED = re.compile(r"^/usr/(lib/x86_64-linux-gnu|share)/pkgconfig/[^/]+\.pc$"
                     r"|^/usr/share/fontconfig/conf\.avail/"
                     r"|^/etc/fonts/conf\.d/"
                     r"|^/etc/ld\.so\.conf\.d/"
                     r"|^/usr/share/icons/[^/]+/(cursor\.theme|cursors/)"
                     r"|^/usr/lib/bfd-plugins/"
                     r"|^/usr/lib/llvm-[0-9]+/lib/LLVMgold\.so$"
                     r"|^/usr/lib/x86_64-linux-gnu/libLLVM-[0-9.]+\.so")
# Read when present, by name, and done without: libX11 loads libXcursor for
# themed cursors; libc reads locale aliases.
OPTIONAL = {"libxcursor1": "libX11 loads it for themed cursors when it is there",
            "locales": "libc reads /etc/locale.alias when it is there"}


def used_files(trace):
    call = re.compile(r'(?:execve|openat|open)\((?:AT_FDCWD, )?"((?:[^"\\]|\\.)*)"')
    used = set()
    with open(trace, encoding="utf-8", errors="surrogateescape") as f:
        for line in f:
            m = call.search(line)
            if m and m.group(1).startswith("/") and not line.rstrip().endswith(("= -1", "<unfinished ...>")):
                used.add(os.path.realpath(m.group(1).encode().decode("unicode_escape", "ignore")))
    return used


def main():
    trace, start = sys.argv[1], sys.argv[2:]
    packages, providers = installed_packages()
    missing = [p for p in start if p not in packages]
    if missing:
        sys.exit(f"start packages not installed here: {missing}")
    allowed = closure([n for n, p in packages.items() if p["base"]] + start, packages, providers)
    owners = file_owners()
    used = used_files(trace)
    outside = sorted((sorted(owners[f]), f) for f in used
                     if f in owners and not owners[f] & allowed and not SCANNED.search(f)
                     and not owners[f] & OPTIONAL.keys())
    for packages_of_file, path in outside:
        print(f"{' '.join(packages_of_file)}: {path}")
    packaged = sum(1 for f in used if f in owners)
    print(f"{len(used)} files used, {packaged} from packages; {len(allowed)} packages allowed "
          f"(the start list of {len(start)} and what it and a fresh system bring)", file=sys.stderr)
    sys.exit(1 if outside else 0)


main()
