"""The site as a group puts it on its web server: every file it needs and
under 1.5 MB before compression; the start screen drawn, and a click
starting the run to the title's pause prompt. How soon the start screen
shows and what a waiting page costs are measured by `make bench`
(bench/web/web_cpu.py, which reads the processes' CPU time by
cpu_seconds here), not asserted in a test: a busy machine would break a
timed assertion."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import page as P  # noqa: E402

SITE_FILES = {"index.html", "qvxapp-page.js", "qvxapp-sound.js", "qvxapp-audio.js", "qvxapp-audio.wasm", "qvxapp.js",
              "qvxapp.wasm", "zedov.RAD", "qvxapp-ansi.js", "qvxansi.js", "qvxansi.wasm", "fflate.js"}
SITE_LIMIT = 1_500_000
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def process_tree(root):
    """The pid `root` and all its descendants."""
    children = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % name) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(name))
        except OSError:
            pass
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children.get(pid, []))
    return found


def cpu_seconds(pids):
    total = 0
    for pid in pids:
        try:
            with open("/proc/%d/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])  # utime, stime
        except OSError:
            pass
    return total / CLOCK_TICKS


def main(build, site):
    names = set(os.listdir(site))
    if not SITE_FILES <= names:
        P.fail("the site lacks %s" % sorted(SITE_FILES - names))
    size = sum(os.path.getsize(os.path.join(site, n)) for n in names)
    print("site: %d files, %d bytes (%s)" % (len(names), size,
          ", ".join("%s %d" % (n, os.path.getsize(os.path.join(site, n))) for n in sorted(names))))
    if size >= SITE_LIMIT:
        P.fail("the site is %d bytes" % size)

    scratch = P.scratch_folder("web-site")
    web = P.Page(site, scratch)
    try:
        print("start screen: %.0f ms after the page's start" % web.eval("qvxTest.startShownAt"))
        web.start()
        web.wait_for(".. pause ..")
    finally:
        web.close()
    print("PASS")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
