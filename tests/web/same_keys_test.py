"""The same applicant's path in all three front-ends: the terminal (tmux),
the window (Xvfb, xdotool) and the page (headless chromium over the DevTools
protocol). The path has keys a PC's BIOS gives codes of its own (Alt with
punctuation, refused with a beep; Ctrl+Left, which the form takes as Del),
a paste (tmux's bracketed paste, the X clipboard on Ctrl+V, the page's paste
event), a refused emoji, an input method's commit (é, which the form's
ASCII fields refuse) and Esc. Each front-end must write the same
application file byte for byte, the one the plain path gives, and beep the
same number of times."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import page as P  # noqa: E402

# ("alt", key name) Alt with a US key; ("ctrl-key", name) Ctrl with an
# editing key; ("paste", text); ("nokey", text) text that comes without a
# key (a picker's emoji); ("ime", text) an input method's commit.
PATH = [
    ("text", "Zedd"), ("key", "Backspace"), ("alt", "-"), ("text", "x"), ("key", "Enter"),
    ("text", "Jon Doe"), ("key", "Home"), ("key", "Insert"), ("text", "R"), ("key", "Enter"),
    ("text", "QVXy"), ("key", "Left"), ("ctrl-key", "Left"), ("key", "Enter"),
    ("paste", "555-0100"), ("key", "Enter"),
    ("text", "Pit of ANSIx"), ("key", "Backspace"), ("nokey", "\U0001F600"), ("key", "Enter"),
    ("text", "555-0199"), ("alt", "."), ("key", "Enter"),
    ("text", "xy"), ("key", "Enter"),
    ("text", "junk"), ("ctrl", "y"), ("text", "zed@example.com"), ("key", "Enter"),
    ("text", "aa cat"), ("key", "Home"), ("key", "Delete"), ("ime", "\u00e9"), ("key", "Enter"),
    ("text", "Mom"), ("key", "Enter"),
    ("text", "n/a"), ("key", "Escape"),
    ("text", "B+ (80%)"), ("key", "Enter"),
]
# Alt+-, the emoji, Alt+., the é.
BEEPS = 4
# US keys by character: (KeyboardEvent.code, virtual key code, xdotool's name).
ALT_KEYS = {"-": ("Minus", 189, "minus"), ".": ("Period", 190, "period")}
CDP_EDIT = {"Left": ("ArrowLeft", "ArrowLeft", 37)}
REFUSAL_SECONDS = 0.3


def beeps_in(path):
    try:
        with open(path) as f:
            return sum(1 for _ in f)
    except OSError:
        return 0


class NativeTerminal(P.Terminal):
    """The tests' build of the program in tmux, its beeps logged."""

    def __init__(self, build, folder, scratch):
        self.beep_log = os.path.join(folder, "beeps.log")
        self.socket = "qvx-same-%d" % os.getpid()
        self.folder = folder
        self.exit_file = os.path.join(folder, ".exit")
        command = "cd '%s' && (exec env SDL_AUDIODRIVER=dummy XDG_STATE_HOME='%s' '%s' --beep-log '%s'); " \
                  "echo $? > '%s'; sleep 600" % (folder, scratch, os.path.join(build, "qvxapp-test"),
                                                 self.beep_log, self.exit_file)
        self.tmux("-f", "/dev/null", "new-session", "-d", "-s", "qvx", "-x", "80", "-y", "25", command)
        self.tmux("set-option", "-t", "qvx", "status", "off")

    def beeps(self):
        return beeps_in(self.beep_log)

    def send_alt(self, c):
        self.tmux("send-keys", "-t", "qvx", "M-" + c)

    def send_ctrl_key(self, name):
        self.tmux("send-keys", "-t", "qvx", "C-" + name)

    def paste(self, text):
        # tmux brackets the paste (-p) as the program asked.
        self.tmux("set-buffer", "-b", "qvx", "--", text)
        self.tmux("paste-buffer", "-p", "-b", "qvx", "-t", "qvx")

    def send_text(self, text):
        self.tmux("send-keys", "-t", "qvx", "-l", "--", text)

    send_ime = send_text


# The X keysyms of the path's characters outside a US keyboard's: the é,
# the emoji.
WINDOW_KEYSYMS = ["eacute", "U1F600"]


class NativeWindow:
    """The tests' build of the program in a window on a virtual X server of
    its own: keys by xdotool, the screen's text and the beeps from the
    build's logs."""

    def __init__(self, build, folder, scratch):
        self.build = build
        self.folder = folder
        self.text_dump = os.path.join(folder, "screen.txt")
        self.beep_log = os.path.join(folder, "beeps.log")
        self.clipboard = self.app = self.xvfb = None
        try:
            self.start(build, folder, scratch)
        except BaseException:
            self.close()  # nothing of a window that did not start is left running
            raise

    def start(self, build, folder, scratch):
        display_file = os.path.join(folder, ".display")
        with open(display_file, "w") as out:
            # No reset when its last client leaves: the keys bound before the
            # program starts stay (a reset would also refuse a client coming
            # in meanwhile).
            self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", "1", "-noreset", "-screen", "0", "1280x1024x24",
                                          "-nolisten", "tcp"], stdout=out, stderr=subprocess.DEVNULL)
        deadline = time.time() + 10
        while time.time() < deadline and not open(display_file).read().strip():
            time.sleep(0.05)
        self.env = dict(os.environ, DISPLAY=":" + open(display_file).read().split()[0], SDL_AUDIODRIVER="dummy",
                        XDG_STATE_HOME=scratch)
        self.bind_typed_keysyms()
        self.app = subprocess.Popen([os.path.join(build, "qvxapp-test"), "--window", "--screen-cells", self.text_dump,
                                     "--beep-log", self.beep_log], cwd=folder, env=self.env,
                                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # A search walks the server's window tree, and one that a window
        # leaves during the walk fails (SDL makes and drops a few at its
        # start): searched again until the window is there.
        wid = None
        deadline = time.time() + 20
        while not wid:
            if self.app.poll() is not None:
                raise AssertionError("window: the program ended before its window showed")
            if time.time() > deadline:
                raise AssertionError("window: no window")
            found = subprocess.run(["xdotool", "search", "--name", "QVX application generator"], env=self.env,
                                   capture_output=True, text=True, timeout=10).stdout.split()
            wid = found[0] if found else None
            if not wid:
                time.sleep(0.05)
        self.xdotool("mousemove", "--window", wid, "50", "50")
        subprocess.run(["xdotool", "windowfocus", "--sync", wid], env=self.env, capture_output=True, timeout=10)

    def bind_typed_keysyms(self):
        """The characters the path types that the virtual server's keymap
        lacks (é), each on a free key code for good, before the program
        reads the keymap. Else xdotool binds one for the moment of its
        press and takes it back at once, and a window slow to look the key
        up (a busy machine) finds it gone and types nothing."""
        keymap = subprocess.run(["xmodmap", "-pke"], env=self.env, check=True, capture_output=True, text=True,
                                timeout=10).stdout
        free = [int(line.split()[1]) for line in keymap.splitlines()
                if line.startswith("keycode") and line.split("=", 1)[1].strip() == ""]
        for keysym, code in zip(WINDOW_KEYSYMS, reversed(free)):
            subprocess.run(["xmodmap", "-e", "keycode %d = %s" % (code, keysym)], env=self.env, check=True,
                           capture_output=True, timeout=10)

    def xdotool(self, *args, timeout=10):
        return subprocess.run(["xdotool"] + list(args), env=self.env, check=True, capture_output=True, text=True,
                              timeout=timeout).stdout

    def _dump(self):
        try:
            with open(self.text_dump, encoding="utf-8") as f:
                return f.read().split("\n")
        except OSError:
            return [""] * 26

    def screen(self):
        return "\n".join(self._dump()[:25])

    def cursor(self):
        lines = self._dump()
        return int(lines[25]) if len(lines) > 25 and lines[25].strip() else -1

    def prompt_waiting(self, row):
        # The prompt's word turns white (attribute 0x0F) while it waits.
        lines = self._dump()
        return len(lines) > 26 + row - 1 and lines[row - 1][3:8] == "pause" and lines[26 + row - 1][3:8] == "FFFFF"

    def wait_for(self, text, seconds=20):
        # The screen's text is written as the program waits, and at its end:
        # the closing line's fade may show only then.
        P.wait_for_text(self, text, max(seconds, 30))

    def wait_ended(self, seconds=20):
        try:
            return self.app.wait(seconds)
        except subprocess.TimeoutExpired:
            raise AssertionError("window: the program did not end")

    def beeps(self):
        return beeps_in(self.beep_log)

    def send_char(self, c):
        self.xdotool("type", "--", c)

    def send_key(self, name):
        names = {"Enter": "Return", "Escape": "Escape", "Backspace": "BackSpace", "Home": "Home", "End": "End",
                 "Left": "Left", "Right": "Right", "Insert": "Insert", "Delete": "Delete", "Space": "space"}
        self.xdotool("key", names[name])

    def send_ctrl(self, letter):
        self.xdotool("key", "ctrl+" + letter)

    def send_alt(self, c):
        self.xdotool("key", "alt+" + ALT_KEYS[c][2])

    def send_ctrl_key(self, name):
        self.xdotool("key", "ctrl+" + name)

    def paste(self, text):
        if self.clipboard:
            self.clipboard.kill()
            self.clipboard.wait()
        self.clipboard = subprocess.Popen([os.path.join(self.build, "x_clipboard"), text], env=self.env,
                                          stdout=subprocess.PIPE, text=True)
        if self.clipboard.stdout.readline().strip() != "ready":
            raise AssertionError("window: x_clipboard did not take the clipboard")
        self.xdotool("key", "ctrl+v")

    def send_text(self, text):
        self.xdotool("type", "--", text)

    send_ime = send_text

    def close(self):
        for p in (self.clipboard, self.app, self.xvfb):
            if p and p.poll() is None:
                p.kill()
                p.wait()


class PageUi(P.Page):
    def beeps(self):
        return len(self.eval("qvxTest.beeps()"))

    def send_alt(self, c):
        code, vk, _ = ALT_KEYS[c]
        self.browser.key(code, c, modifiers=P.ALT, key_code=vk)

    def send_ctrl_key(self, name):
        code, key, vk = CDP_EDIT[name]
        self.browser.key(code, key, modifiers=P.CTRL, key_code=vk)

    def paste(self, text):
        # The browser's paste event, as Ctrl+V raises it with the clipboard's text.
        self.eval("(() => { const d = new DataTransfer(); d.setData('text/plain', %r);"
                  " document.activeElement.dispatchEvent(new ClipboardEvent('paste',"
                  " {clipboardData: d, bubbles: true, cancelable: true})); })()" % text)

    def send_text(self, text):
        # A character picker: text inserted without a key.
        self.browser.send("Input.insertText", text=text)

    def send_ime(self, text):
        # An input method: the composition shown, then committed.
        self.browser.send("Input.imeSetComposition", text=text, selectionStart=len(text), selectionEnd=len(text))
        self.browser.send("Input.insertText", text=text)


def run_path(ui):
    """The path's steps, each one taken (the screen, the cursor or the beeps
    changed) before the next is sent."""
    for kind, value in PATH:
        before = (ui.screen(), ui.cursor(), ui.beeps())
        if kind == "text":
            for c in value:
                P.taken(ui, lambda: ui.send_char(c), repr(c))
            continue
        if kind == "key" and value in P.UNSEEN_KEYS:
            ui.send_key(value)
            time.sleep(P.EDIT_GAP)
            continue
        send = {"key": lambda: ui.send_key(value), "ctrl": lambda: ui.send_ctrl(value),
                "alt": lambda: ui.send_alt(value), "ctrl-key": lambda: ui.send_ctrl_key(value),
                "paste": lambda: ui.paste(value), "nokey": lambda: ui.send_text(value),
                "ime": lambda: ui.send_ime(value)}[kind]
        send()
        P.wait_until(ui, lambda: (ui.screen(), ui.cursor(), ui.beeps()) != before,
                     "the program to take %s %r" % (kind, value), P.KEY_SECONDS)
        if ui.beeps() != before[2]:
            # A refusal's beep (30 ms) is followed by the editor's flush of
            # keys typed ahead: the next key comes after it.
            time.sleep(REFUSAL_SECONDS)
        elif kind in ("key", "ctrl-key") and value in P.FLUSHING_KEYS:
            time.sleep(P.FLUSH_SECONDS)


def finish(ui, what):
    P.to_end(ui)
    if isinstance(ui, NativeWindow):
        # The window stays on the last screen until a key once the program ended.
        deadline = time.time() + 15
        while ui.app.poll() is None and time.time() < deadline:
            ui.send_key("Space")
            time.sleep(1)
    code = ui.wait_ended(15) if not isinstance(ui, PageUi) else ui.wait_ended(15)["code"]
    if code != 0:
        P.fail("%s: exit code %s" % (what, code))
    # The last beeps have sounded by the end; none may follow.
    return ui.beeps()


def main(build, site):
    build = os.path.abspath(build)
    scratch = P.scratch_folder("same-keys")
    results = {}

    for what, make in (("terminal", NativeTerminal), ("window", NativeWindow)):
        folder = tempfile.mkdtemp(prefix=what + "-", dir=scratch)
        shutil.copy(os.path.join(build, "run", "zedov.RAD"), folder)
        ui = make(build, folder, scratch)
        try:
            P.to_form(ui)
            run_path(ui)
            beeps = finish(ui, what)
        finally:
            ui.close()
        path = os.path.join(folder, P.APP_FILE)
        results[what] = (open(path, "rb").read() if os.path.exists(path) else None, beeps)

    web = PageUi(site, scratch)
    try:
        web.start()
        P.to_form(web)
        run_path(web)
        beeps = finish(web, "page")
        downloads = web.eval("qvxTest.downloads")
        results["page"] = (bytes(downloads[0]["bytes"]) if downloads else None, beeps)
    finally:
        web.close()

    code, plain = P.native_application(build, scratch)
    if code != 0 or plain is None:
        P.fail("the plain path ended with %s" % code)
    for what, (data, beeps) in results.items():
        if data != plain:
            P.fail("%s: %s differs from the plain path's:\n%r\n%r" % (what, P.APP_FILE, data, plain))
        if beeps != BEEPS:
            P.fail("%s: %d beeps, %d wanted" % (what, beeps, BEEPS))
    print("PASS: %d bytes and %d beeps in the terminal, the window and the page" % (len(plain), BEEPS))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
