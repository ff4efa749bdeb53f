"""A small Chrome DevTools protocol client for the page's tests: starts
Debian's chromium headless on a free port with a fresh profile, serves a
folder over HTTP on a free port, and drives one page (keys, clicks, script
evaluation, downloads)."""
import base64
import http.server
import json
import os
import shutil
import socket
import socketserver
import subprocess
import tempfile
import threading
import time

import websocket  # Debian's python3-websocket

CHROMIUM = shutil.which("chromium") or "/usr/bin/chromium"


# Debian's chromium-sandbox: the setuid helper chromium falls back on where
# it cannot make user namespaces.
SETUID_SANDBOX = "/usr/lib/chromium/chrome-sandbox"


def sandbox_options():
    """Chromium's own sandbox wherever it can have one. As root it refuses
    to start with it; another user has it through user namespaces, or where
    the kernel refuses those, through the setuid helper if installed; only
    without either does it start without a sandbox (a test page of our own
    on 127.0.0.1)."""
    if os.geteuid() == 0:
        return ["--no-sandbox"]
    try:
        namespaces = subprocess.run(["unshare", "--user", "--map-root-user", "true"],
                                    capture_output=True).returncode == 0
    except OSError:
        namespaces = False
    if namespaces:
        return []
    st = os.stat(SETUID_SANDBOX) if os.path.exists(SETUID_SANDBOX) else None
    if st and st.st_uid == 0 and st.st_mode & 0o4000:
        return []
    return ["--no-sandbox"]


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".js": "text/javascript"})

    def log_message(self, *args):
        pass


class Server:
    """Serves `folder` on 127.0.0.1 at a free port."""

    def __init__(self, folder):
        handler = lambda *a, **k: QuietHandler(*a, directory=folder, **k)
        socketserver.TCPServer.allow_reuse_address = True
        self.httpd = socketserver.ThreadingTCPServer(("127.0.0.1", 0), handler)
        self.httpd.daemon_threads = True
        self.port = self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def url(self, path=""):
        return "http://127.0.0.1:%d/%s" % (self.port, path)

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class Browser:
    """Headless chromium with one page, driven over the DevTools protocol."""

    def __init__(self, scratch):
        self.profile = tempfile.mkdtemp(prefix="profile-", dir=scratch)
        self.downloads = tempfile.mkdtemp(prefix="downloads-", dir=scratch)
        args = [CHROMIUM, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--user-data-dir=" + self.profile, "--remote-debugging-port=0",
                "--window-size=1024,768", "about:blank"]
        args[1:1] = sandbox_options()
        self.log = open(os.path.join(scratch, "chromium.log"), "w")
        self.proc = subprocess.Popen(args, stdout=self.log, stderr=subprocess.STDOUT)
        port = self._port()
        targets = self._targets(port)
        page = next(t for t in targets if t.get("type") == "page")
        self.ws = websocket.create_connection(page["webSocketDebuggerUrl"], timeout=60, suppress_origin=True)
        self.next_id = 0
        self.events = []
        self.send("Page.enable")
        self.send("Runtime.enable")
        self.send("Browser.setDownloadBehavior", behavior="allow", downloadPath=self.downloads,
                  eventsEnabled=True)

    def _port(self):
        active = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.time() + 30
        while time.time() < deadline:
            if self.proc.poll() is not None:
                raise RuntimeError("chromium exited with %s" % self.proc.returncode)
            try:
                with open(active) as f:
                    return int(f.readline())
            except (OSError, ValueError):
                time.sleep(0.05)
        raise RuntimeError("chromium did not open its DevTools port")

    def _targets(self, port):
        import urllib.request
        deadline = time.time() + 30
        while True:
            try:
                with urllib.request.urlopen("http://127.0.0.1:%d/json/list" % port, timeout=5) as r:
                    targets = json.load(r)
                if any(t.get("type") == "page" for t in targets):
                    return targets
            except OSError:
                pass
            if time.time() > deadline:
                raise RuntimeError("no page target")
            time.sleep(0.1)

    def send(self, method, **params):
        self.next_id += 1
        my_id = self.next_id
        self.ws.send(json.dumps({"id": my_id, "method": method, "params": params}))
        while True:
            msg = json.loads(self.ws.recv())
            if msg.get("id") == my_id:
                if "error" in msg:
                    raise RuntimeError("%s: %s" % (method, msg["error"]))
                return msg.get("result", {})
            if "method" in msg:
                self.events.append(msg)

    def eval(self, expression, await_promise=False):
        r = self.send("Runtime.evaluate", expression=expression, returnByValue=True,
                      awaitPromise=await_promise)
        if "exceptionDetails" in r:
            raise RuntimeError("script failed: %s: %s" % (expression[:80], r["exceptionDetails"]))
        return r["result"].get("value")

    def wait(self, expression, seconds=20, what=None):
        deadline = time.time() + seconds
        while time.time() < deadline:
            value = self.eval(expression)
            if value:
                return value
            time.sleep(0.05)
        raise AssertionError("timed out waiting for " + (what or expression))

    def goto(self, url):
        self.send("Page.navigate", url=url)

    # --- input, as a user's: trusted events through the browser ---
    def click(self, x, y):
        for kind in ("mousePressed", "mouseReleased"):
            self.send("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)

    # A key is held about as long as a typist holds one.
    HOLD_SECONDS = 0.06

    def key(self, code, key, text="", modifiers=0, key_code=0, hold=HOLD_SECONDS):
        base = dict(code=code, key=key, modifiers=modifiers, windowsVirtualKeyCode=key_code)
        params = dict(base, type="keyDown" if text else "rawKeyDown")
        if text:
            params["text"] = text
            params["unmodifiedText"] = text
        self.send("Input.dispatchKeyEvent", **params)
        time.sleep(hold)
        self.send("Input.dispatchKeyEvent", type="keyUp", **base)

    def close(self):
        try:
            self.ws.close()
        except Exception:
            pass
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.log.close()


def png_bytes(screenshot_result):
    return base64.b64decode(screenshot_result["data"])
