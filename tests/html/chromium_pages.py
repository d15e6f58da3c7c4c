"""Loads HTML files in one headless Chromium and reports what the browser built from each.

Usage: chromium_pages.py SCREENSHOT.png PAGE.html...

Chromium is driven over its DevTools pipe, so one browser start serves every page. For each
page one JSON object is printed on its own line: facts read from the DOM the browser built, the
number of style rules it parsed, and every URL the page requested. A proxy that refuses
everything stands in for the network. The first page is also saved as a PNG screenshot."""
import base64
import fcntl
import json
import os
import shutil
import subprocess
import sys
import tempfile

FACTS = r"""JSON.stringify((() => {
  const q = (s) => document.querySelector(s);
  const text = (s) => (q(s) ? q(s).textContent : null);
  const path = q('.bw-qr svg path');
  const svg = q('.bw-qr svg');
  const rules = () => {
    try { return document.styleSheets[0].cssRules.length; } catch (e) { return -1; }
  };
  return {
    lang: document.documentElement.lang,
    charset: document.characterSet,
    title: document.title,
    h1: text('h1'),
    badge: text('.bw-badge'),
    banner: text('.bw-ref-banner'),
    grand: text('.trow.grand'),
    body: document.body.innerText,
    line_rows: document.querySelectorAll('.sheet > table tbody tr').length,
    tax_rows: document.querySelectorAll('.grid2 table tbody tr').length,
    svg_count: document.querySelectorAll('svg').length,
    svg_namespace: svg ? svg.namespaceURI : null,
    svg_path_start: path ? path.getAttribute('d').slice(0, 12) : null,
    qr_caption: text('.bw-qr-cap'),
    style_rules: document.styleSheets.length ? rules() : 0,
    sheet_max_width: q('.sheet') ? getComputedStyle(q('.sheet')).maxWidth : null,
    badge_radius: q('.bw-badge') ? getComputedStyle(q('.bw-badge')).borderTopLeftRadius : null,
  };
})())"""


class Browser:
    def __init__(self, profile):
        to_r, to_w = os.pipe()
        from_r, from_w = os.pipe()

        def wire():
            # Chromium reads commands on fd 3 and writes answers on fd 4.
            a = fcntl.fcntl(to_r, fcntl.F_DUPFD, 10)
            b = fcntl.fcntl(from_w, fcntl.F_DUPFD, 10)
            os.dup2(a, 3)
            os.dup2(b, 4)

        self.proc = subprocess.Popen(
            ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
             "--window-size=1240,1754", "--proxy-server=127.0.0.1:9", "--disable-dev-shm-usage",
             "--user-data-dir=" + profile, "--remote-debugging-pipe", "about:blank"],
            preexec_fn=wire, close_fds=False, stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_r)
        os.close(from_w)
        self.out = os.fdopen(to_w, "wb")
        self.inp = os.fdopen(from_r, "rb")
        self.next_id = 0
        self.buffer = b""
        self.events = []

    def _read(self):
        while b"\0" not in self.buffer:
            chunk = self.inp.read1(65536)
            if not chunk:
                raise SystemExit("chromium closed its pipe")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, params=None, session=None):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        self.out.write(json.dumps(message).encode() + b"\0")
        self.out.flush()
        while True:
            answer = self._read()
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise SystemExit("%s failed: %s" % (method, answer["error"]))
                return answer["result"]
            self.events.append(answer)

    def wait_event(self, method, **params):
        """The first event of this method whose params hold these values."""
        def matches(event):
            return event.get("method") == method and all(
                event.get("params", {}).get(k) == v for k, v in params.items())
        while True:
            for i, event in enumerate(self.events):
                if matches(event):
                    del self.events[i]
                    return event
            self.events.append(self._read())

    def close(self):
        """Asks the browser to end, and ends it if it will not: the pages are read by then."""
        try:
            self.call("Browser.close")
            self.proc.wait(timeout=60)
        except (SystemExit, OSError, subprocess.TimeoutExpired):
            pass
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


def main():
    # The test reads UTF-8, whatever the locale of the machine would make of the page texts.
    sys.stdout.reconfigure(encoding="utf-8")
    screenshot = sys.argv[1]
    pages = [os.path.abspath(p) for p in sys.argv[2:]]
    profile = tempfile.mkdtemp(prefix="brenmoorwick-chromium-")
    browser = None
    try:
        browser = Browser(profile)
        target = browser.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = browser.call("Target.attachToTarget",
                               {"targetId": target, "flatten": True})["sessionId"]
        browser.call("Page.enable", session=session)
        browser.call("Page.setLifecycleEventsEnabled", {"enabled": True}, session=session)
        browser.call("Network.enable", session=session)
        for n, page in enumerate(pages):
            url = "file://" + page
            browser.events.clear()
            loader = browser.call("Page.navigate", {"url": url}, session=session)["loaderId"]
            # The load of this navigation's document, not a late one of about:blank, which the
            # new tab may still report after the navigation has begun.
            browser.wait_event("Page.lifecycleEvent", loaderId=loader, name="load")
            evaluated = browser.call("Runtime.evaluate",
                                     {"expression": FACTS, "returnByValue": True},
                                     session=session)
            if "exceptionDetails" in evaluated:
                raise SystemExit("reading %s failed: %s" % (page, evaluated["exceptionDetails"]))
            facts = json.loads(evaluated["result"]["value"])
            facts["file"] = page
            facts["requests"] = sorted({e["params"]["request"]["url"] for e in browser.events
                                        if e.get("method") == "Network.requestWillBeSent"})
            if n == 0:
                shot = browser.call("Page.captureScreenshot", {"format": "png",
                                                               "captureBeyondViewport": True},
                                    session=session)
                with open(screenshot, "wb") as f:
                    f.write(base64.b64decode(shot["data"]))
            print(json.dumps(facts, ensure_ascii=False))
    finally:
        # No browser is left running, whatever ended the script, and none writes to the profile
        # while it is removed.
        if browser is not None:
            browser.close()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    main()
