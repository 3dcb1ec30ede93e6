#!/usr/bin/env python3
"""The program as a user gets it: the Debian package made from the build tree.

Makes the package with CPack from the built tree, unpacks it into a scratch
root (dpkg -x) and runs that copy's `qlhost --screenshot` on a new database
as an ordinary user would (not root, a clean environment, HOME and the XDG
folders in a scratch home, the offscreen platform), traced by strace. Fails
when the run writes, or tries to write, outside the user's folders and
POSIX shared memory, when it reads anything of the build or source tree, when
the unpacked files change, when the user's files are not where the README
says, or when lintian reports an error or desktop-file-validate a fault.

    usage: installed_package_test.py BUILD_DIR SOURCE_DIR
"""
import codecs
import glob
import gzip
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile

BUILD, SOURCE = (os.path.realpath(p) for p in sys.argv[1:3])
FAULTS = []


def fault(text):
    FAULTS.append(text)
    print("FAULT: " + text)


def run(command, **kwargs):
    return subprocess.run(command, check=True, capture_output=True, text=True, **kwargs)


def snapshot(root):
    """Every path under root with its kind, size, mode and modification time."""
    entries = {}
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(folder, name)
            st = os.lstat(path)
            entries[path] = (st.st_mode, st.st_size, st.st_mtime_ns)
    return entries


def make_package(scratch):
    out = os.path.join(scratch, "pkg")
    run(["cpack", "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-B", out])
    debs = [f for f in os.listdir(out) if f.endswith(".deb")]
    assert len(debs) == 1, debs
    return os.path.join(out, debs[0])


# System calls that change the file system by path; of the symlink calls only
# the second path, the link's, is written.
WRITING_CALLS = {
    "mkdir", "mkdirat", "unlink", "unlinkat", "rmdir", "rename", "renameat", "renameat2",
    "link", "linkat", "symlink", "symlinkat", "truncate", "chmod", "fchmodat", "chown",
    "fchownat", "utimensat", "mknod", "mknodat", "creat",
}
LINE = re.compile(r'^(\w+)\((.*)\) += (-?\d+|\?)')
PATH_ARG = re.compile(r'(?:(\d+|AT_FDCWD)(?:<([^>]*)>)?, )?"((?:[^"\\]|\\.)*)"')


def unescaped(text):
    """A string as strace quotes it (non-printing bytes as escapes)."""
    return codecs.escape_decode(text.encode("utf-8"))[0].decode("utf-8", "replace")


def paths_of(args, cwd):
    """The absolute paths a traced call names (strace -y shows each folder
    descriptor's path), in their order."""
    paths = []
    for m in PATH_ARG.finditer(args):
        folder, name = m.group(2), unescaped(m.group(3))
        if not name.startswith("/"):
            name = os.path.join(folder or cwd, name)
        paths.append(os.path.normpath(name))
    return paths


def traced_calls(trace):
    """(call, arguments, result) of every call in the trace: one file for
    each thread (strace -ff), so that no call is split over two lines."""
    for name in glob.glob(trace + ".*"):
        with open(name, encoding="utf-8", errors="replace") as lines:
            for line in lines:
                m = LINE.match(line)
                if m:
                    yield m.groups()


def writes(trace, cwd):
    """(call, path, succeeded) of every traced call that writes a path."""
    found = []
    for call, args, result in traced_calls(trace):
        ok = result != "-1"
        paths = paths_of(args, cwd)
        if call in ("open", "openat", "openat2"):
            if re.search(r"O_WRONLY|O_RDWR|O_CREAT|O_TRUNC", args) and paths:
                found.append((call, paths[0], ok))
        elif call in WRITING_CALLS:
            written = paths[1:] if call.startswith("symlink") else paths
            found.extend((call, path, ok) for path in written)
    return found


def opened(trace):
    """Every path the traced process named in a call that succeeded."""
    names = set()
    for call, args, result in traced_calls(trace):
        if result != "-1":
            names.update(unescaped(p.group(3)) for p in PATH_ARG.finditer(args))
    return names


def inside(path, folder):
    return path == folder or path.startswith(folder.rstrip("/") + "/")


def main():
    scratch = tempfile.mkdtemp(prefix="qlhost-package-")
    try:
        check(scratch)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    if FAULTS:
        print("%d fault(s) in the installed package" % len(FAULTS))
        return 1
    print("the installed package runs as a user's program")
    return 0


def check(scratch):
    deb = make_package(scratch)
    root = os.path.join(scratch, "root")
    run(["dpkg", "-x", deb, root])
    home = os.path.join(scratch, "home")
    os.makedirs(os.path.join(home, "run"), mode=0o700)
    qlhost = os.path.join(root, "usr/bin/qlhost")

    # The program, its manual pages and its change log name the package's
    # version: a new version is not given to one of them only.
    version = run(["dpkg-deb", "-f", deb, "Version"]).stdout.strip()
    shown = run([qlhost, "--version"], env={"PATH": "/usr/bin:/bin"}).stdout.strip()
    if shown != "qlhost " + version:
        fault("qlhost --version says %r, the package is %s" % (shown, version))
    for page in glob.glob(os.path.join(root, "usr/share/man/**/qlhost.1.gz"), recursive=True):
        with gzip.open(page, "rt", encoding="utf-8") as text:
            title = next(line for line in text if line.startswith(".TH"))
        if '"qlhost %s"' % version not in title:
            fault("%s is the manual of another version: %s" % (page, title.strip()))
    with gzip.open(os.path.join(root, "usr/share/doc/qlhost/changelog.gz"), "rt", encoding="utf-8") as text:
        if not text.readline().startswith("qlhost (%s)" % version):
            fault("the change log has no entry for %s at its top" % version)

    # As a user: not root, who could write where no user can.
    user = []
    if os.geteuid() == 0:
        for path in (scratch, home, os.path.join(home, "run")):
            os.chown(path, 65534, 65534)
        os.chmod(scratch, 0o755)
        user = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"]
    env = {
        "PATH": "/usr/bin:/bin",
        "HOME": home,
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_DATA_HOME": os.path.join(home, ".local/share"),
        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
        "XDG_STATE_HOME": os.path.join(home, ".local/state"),
        "XDG_RUNTIME_DIR": os.path.join(home, "run"),
        "QT_QPA_PLATFORM": "offscreen",
        "LANG": "C.UTF-8",
    }
    before = snapshot(root)
    shot = os.path.join(home, "kmsxwh.png")
    trace = os.path.join(scratch, "trace")
    host = subprocess.run(
        ["strace", "-ff", "-y", "-qq", "-o", trace, "-e", "trace=%file"]
        + user + [qlhost, "--screenshot", shot],
        cwd=home, env=env, capture_output=True, text=True, timeout=120)
    if host.returncode != 0:
        fault("qlhost --screenshot ended with %d: %s" % (host.returncode, host.stderr))

    for call, path, ok in writes(trace, home):
        if inside(path, home) or path == "/dev/null":
            continue
        # The colour block for the modules: POSIX shared memory, removed
        # when the host ends (checked below).
        if inside(path, "/dev/shm"):
            continue
        fault("%s %s %s outside the user's folders" % (call, "wrote" if ok else "tried to write", path))
    for path in {p for c, p, ok in writes(trace, home) if inside(p, "/dev/shm") and ok}:
        if os.path.exists(path):
            fault("the shared memory %s was left behind" % path)
    for name in opened(trace):
        if inside(name, BUILD) or inside(name, SOURCE):
            fault("the installed copy used %s of the build or source tree" % name)
    modules = glob.glob(os.path.join(root, "usr/lib/*/qlhost/libqlKMSXWH.so"))
    if len(modules) != 1 or modules[0] not in opened(trace):
        fault("the installed copy did not load its module from its private folder: %s" % modules)

    after = snapshot(root)
    for path in sorted(set(before) | set(after)):
        if before.get(path) != after.get(path):
            fault("the run changed the installed file %s" % path)

    data = os.path.join(env["XDG_DATA_HOME"], "qlhost")
    for path in (shot, os.path.join(data, "qlhost.db"), os.path.join(data, "qlhost.db.bak"),
                 os.path.join(env["XDG_CONFIG_HOME"], "qlhost/user.ini")):
        if not os.path.isfile(path):
            fault("no %s after the first run" % path)
    if os.path.isfile(shot):
        with open(shot, "rb") as png:
            if png.read(8) != b"\x89PNG\r\n\x1a\n":
                fault("the screenshot is no PNG file")
    if os.path.isfile(os.path.join(data, "qlhost.db")):
        db = sqlite3.connect("file:%s?mode=ro" % os.path.join(data, "qlhost.db"), uri=True)
        tables = {r[0] for r in db.execute("select name from sqlite_master where type = 'table'")}
        db.close()
        if not tables:
            fault("the new database has no tables")

    lintian = subprocess.run(["lintian", "--fail-on", "error", deb], capture_output=True, text=True)
    print(lintian.stdout, end="")
    if lintian.returncode != 0:
        fault("lintian reports errors:\n" + lintian.stdout + lintian.stderr)
    desktop = subprocess.run(["desktop-file-validate", os.path.join(root, "usr/share/applications/qlhost.desktop")],
                             capture_output=True, text=True)
    if desktop.returncode != 0 or desktop.stdout.strip():
        fault("desktop-file-validate: " + desktop.stdout + desktop.stderr)


if __name__ == "__main__":
    sys.exit(main())
