#!/usr/bin/env python3
"""The trainer's dashboard in a real browser (headless Chromium through chromedriver).

A kelmfare-hostd on loopback serves two trainees. One does the default booking's exchange
exercise through `kelmfare --script` on the remote host; the other files a wrong fare on the
single-passenger booking and sends an entry holding mark-up. The dashboard must show who
passed and who failed (naming the check), show what was typed as text, reset a trainee,
refuse a trainee's token and export the same figures as CSV.

Usage: dashboard_test.py --hostd PATH --kelmfare PATH --script FILE [--screenshot PNG]
Exits 77 (skipped) when Chromium, chromium-driver or Selenium are not installed.
"""
import argparse
import csv
import io
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

SKIP = 77


def skip(reason):
    print("SKIPPED: " + reason + " (apt-get install chromium chromium-driver python3-selenium)")
    sys.exit(SKIP)


try:
    from selenium import webdriver
    from selenium.common.exceptions import TimeoutException
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError:
    # Debian's python3-selenium belongs to the system's Python, which may not be the first on PATH.
    if os.path.realpath(sys.executable) != os.path.realpath("/usr/bin/python3") and os.path.exists("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    skip("python3-selenium is not installed")

CHROMIUM = shutil.which("chromium") or shutil.which("chromium-browser")
DRIVER = shutil.which("chromedriver") or ("/usr/bin/chromedriver" if os.path.exists("/usr/bin/chromedriver") else None)
if not CHROMIUM:
    skip("chromium is not installed")
if not DRIVER:
    skip("chromium-driver is not installed")

TOKENS = {
    "trainer": "trainer-token-0123456789",
    "ann": "ann-token-0123456789abcdef",
    "bob": "bob-token-0123456789abcdef",
}
MARKUP = '<script>window.kfInjected=1</script><img src=x onerror="window.kfInjected=2">'


class Failure(Exception):
    pass


def check(cond, what):
    if not cond:
        raise Failure(what)


class Server:
    def __init__(self, hostd, folder):
        self.folder = folder
        token_file = os.path.join(folder, "tokens")
        with open(token_file, "w") as f:
            for name, token in TOKENS.items():
                f.write(name + ":" + token + "\n")
        os.chmod(token_file, 0o600)
        self.log = open(os.path.join(folder, "hostd.log"), "w+")
        self.proc = subprocess.Popen(
            [hostd, "--token-file", token_file, "--listen", "127.0.0.1:0", "--state", os.path.join(folder, "state")],
            stdout=subprocess.DEVNULL, stderr=self.log)
        self.port = None
        deadline = time.monotonic() + 20
        while self.port is None:
            if self.proc.poll() is not None or time.monotonic() > deadline:
                self.log.seek(0)
                raise Failure("kelmfare-hostd did not start: " + self.log.read())
            self.log.seek(0)
            m = re.search(r"serving http://127\.0\.0\.1:(\d+)", self.log.read())
            if m:
                self.port = int(m.group(1))
            else:
                time.sleep(0.05)
        self.base = "http://127.0.0.1:%d" % self.port

    def call(self, method, path, body=None, token=None, headers=None):
        data = None if body is None else json.dumps(body).encode()
        req = urllib.request.Request(self.base + path, data=data, method=method)
        if token:
            req.add_header("Authorization", "Bearer " + token)
        for k, v in (headers or {}).items():
            req.add_header(k, v)
        if data is not None:
            req.add_header("Content-Type", "application/json")
        try:
            with urllib.request.urlopen(req, timeout=30) as res:
                return res.status, dict(res.headers), res.read().decode()
        except urllib.error.HTTPError as e:
            return e.code, dict(e.headers), e.read().decode()

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(timeout=15)
        except subprocess.TimeoutExpired:
            self.proc.kill()


def wrong_fare_and_markup(server):
    """Bob, on the single-passenger booking: a wrong fare filed, and an entry with mark-up."""
    token = TOKENS["bob"]
    status, _, body = server.call("POST", "/v1/sessions", {"scenario": "single"}, token)
    check(status == 200, "bob's session: %d %s" % (status, body))
    answer = json.loads(body)
    check(answer.get("exercise", {}).get("title"), "the session names its exercise: " + body)
    session = answer["session"]
    for entry in ["*FB1", "FBUFB1/BRT+FB2/BRT+FARE/USD905.00", "FBF", MARKUP]:
        status, _, body = server.call("POST", "/v1/sessions/%s/entry" % session, {"text": entry}, token)
        check(status == 200, "bob's entry %s: %d %s" % (entry, status, body))


# The table is drawn afresh every 2 s: it is read in one go inside the page.
READ_TABLE = """
return Array.from(document.querySelectorAll('#trainees tbody tr')).map(tr => ({
  trainee: tr.dataset.trainee, scenario: tr.dataset.scenario, state: tr.dataset.state,
  cells: Array.from(tr.cells).map(td => td.innerText)}));
"""


def table(driver):
    return {(r["trainee"], r["scenario"]): r["cells"] for r in driver.execute_script(READ_TABLE)}


def row_state(driver, trainee, scenario):
    for r in driver.execute_script(READ_TABLE):
        if r["trainee"] == trainee and r["scenario"] == scenario:
            return r["state"]
    return None


def open_row(driver, trainee, scenario):
    driver.execute_script(
        "document.querySelector('#trainees tbody tr[data-trainee=\"' + arguments[0] + '\"][data-scenario=\"' +"
        " arguments[1] + '\"]').click()", trainee, scenario)


def wait_for(driver, seconds, cond, what):
    try:
        return WebDriverWait(driver, seconds, poll_frequency=0.1).until(lambda d: cond(d))
    except TimeoutException:
        raise Failure("not within %s s: %s" % (seconds, what))


def run(args, folder):
    server = Server(args.hostd, folder)
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for a in ["--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage", "--window-size=1280,800",
              "--user-data-dir=" + os.path.join(folder, "chromium")]:
        options.add_argument(a)
    driver = webdriver.Chrome(service=Service(DRIVER), options=options)
    try:
        # The pages carry their security headers; a page with a body, or an API call without a
        # session, is refused.
        status, headers, _ = server.call("GET", "/trainer/")
        check(status == 200, "GET /trainer/: %d" % status)
        csp = headers.get("Content-Security-Policy", "")
        check("script-src 'self'" in csp and "unsafe-inline" not in csp, "Content-Security-Policy: " + csp)
        check(headers.get("X-Content-Type-Options") == "nosniff", "nosniff")
        status, _, _ = server.call("GET", "/trainer/api/class")
        check(status == 401, "the class without a session: %d" % status)
        status, _, _ = server.call("GET", "/trainer/api/class", token=TOKENS["trainer"])
        check(status == 401, "the class with a bearer token but no session: %d" % status)

        # A trainee's token does not open the dashboard.
        driver.get(server.base + "/trainer/")
        wait_for(driver, 10, lambda d: d.find_element(By.ID, "signin").is_displayed(), "the sign-in form")
        driver.find_element(By.ID, "token").send_keys(TOKENS["ann"])
        driver.find_element(By.ID, "signin-button").click()
        wait_for(driver, 5, lambda d: "Only the trainer" in d.find_element(By.ID, "signin-error").text,
                 "the trainee's token refused")
        check(not driver.find_element(By.ID, "class").is_displayed(), "the class hidden from a trainee")
        check(not driver.get_cookies(), "no session cookie for a trainee")

        # The trainer signs in and sees both trainees, not started.
        driver.find_element(By.ID, "token").clear()
        driver.find_element(By.ID, "token").send_keys(TOKENS["trainer"])
        driver.find_element(By.ID, "signin-button").click()
        wait_for(driver, 5, lambda d: row_state(d, "ann", "") and row_state(d, "bob", ""), "two trainees listed")
        cookie = [c for c in driver.get_cookies() if c["name"] == "kf_trainer"]
        check(cookie and cookie[0]["httpOnly"] and cookie[0].get("sameSite") == "Strict",
              "an HttpOnly, SameSite=Strict session cookie: %s" % cookie)
        check(driver.execute_script("return document.cookie") == "", "the cookie is out of the script's reach")
        session_cookie = "kf_trainer=" + cookie[0]["value"]

        # A changing call with the cookie but without the CSRF token is refused.
        status, _, _ = server.call("POST", "/trainer/api/reset", {}, headers={"Cookie": session_cookie})
        check(status == 403, "a reset without the CSRF token: %d" % status)

        # Ann does the exchange exercise through the program; the dashboard shows her passed
        # within 3 s of the program's end.
        token_file = os.path.join(folder, "ann.token")
        with open(token_file, "w") as f:
            f.write(TOKENS["ann"] + "\n")
        os.chmod(token_file, 0o600)
        with open(args.script) as f:
            script = f.read()
        script = re.sub(r"^host training\s*$", "host remote %s/default" % server.base, script, count=1, flags=re.M)
        script_file = os.path.join(folder, "ann.kfs")
        with open(script_file, "w") as f:
            f.write(script)
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", HOME=folder)
        done = subprocess.run([args.kelmfare, "--script", script_file, "--token-file", token_file], env=env,
                              cwd=folder, capture_output=True, text=True, timeout=300)
        check(done.returncode == 0, "ann's script: %d %s" % (done.returncode, done.stderr))
        wait_for(driver, 3, lambda d: row_state(d, "ann", "default") == "passed", "ann passed")
        ann = table(driver)[("ann", "default")]
        check(ann[3] == "4 of 4", "ann's checks: %s" % ann)

        # Bob files a wrong fare: failed, naming the check.
        wrong_fare_and_markup(server)
        wait_for(driver, 3, lambda d: row_state(d, "bob", "single") == "failed", "bob failed")
        bob = table(driver)[("bob", "single")]
        check("Fare USD 950.00: failed (fare 1: fare USD 905.00, not USD 950.00)" in bob[7], "bob's row: %s" % bob)
        check(bob[3] == "3 of 4", "bob's checks: %s" % bob)

        # His activity shows the entry with mark-up as text, and his booking now.
        open_row(driver, "bob", "single")
        wait_for(driver, 5, lambda d: d.find_element(By.ID, "detail").is_displayed(), "bob's activity")
        sent = driver.execute_script(
            "return Array.from(document.querySelectorAll('#activity .sent')).map(e => e.textContent)")
        check(sent == ["*FB1", "FBUFB1/BRT+FB2/BRT+FARE/USD905.00", "FBF", MARKUP], "bob's entries: %s" % sent)
        check(driver.execute_script("return document.querySelectorAll('#activity script, #activity img').length") == 0,
              "no element from a trainee")
        check(driver.execute_script("return window.kfInjected === undefined"), "no script of a trainee ran")
        booking = driver.execute_script("return document.getElementById('booking').textContent")
        check("USD905.00" in booking, "bob's booking now: " + booking)

        if args.screenshot:
            driver.set_window_size(1280, 900)
            driver.save_screenshot(args.screenshot)

        # The CSV export holds the table's figures.
        shown = table(driver)
        text = driver.execute_async_script(
            "const done = arguments[0]; fetch('api/class.csv', {credentials: 'same-origin'})"
            ".then(r => r.text()).then(done, e => done('error ' + e));")
        lines = list(csv.DictReader(io.StringIO(text)))
        check(len(lines) == len(shown), "CSV rows %d, table rows %d" % (len(lines), len(shown)))
        for line in lines:
            cells = shown[(line["trainee"], line["scenario"])]
            figures = ("%s of %s" % (line["passed"], line["checks"]) if line["checks"] != "0" else "-", line["state"],
                       line["entries"])
            check(figures == (cells[3], cells[4], cells[5]), "CSV %s against the table %s" % (figures, cells))

        # Reset clears bob's results on that scenario; ann keeps hers.
        driver.find_element(By.ID, "reset-trainee").click()
        WebDriverWait(driver, 5).until(lambda d: d.switch_to.alert).accept()
        wait_for(driver, 5, lambda d: row_state(d, "bob", "single") == "not started", "bob reset")
        check(table(driver)[("bob", "single")][5] == "0", "bob's entries after the reset")
        check(row_state(driver, "ann", "default") == "passed", "ann untouched by bob's reset")
        wait_for(driver, 3, lambda d: d.execute_script("return document.querySelectorAll('#activity li').length") == 0,
                 "bob's activity cleared")

        # Progress is kept across a restart of the server.
        server.stop()
        server = Server(args.hostd, folder)
        driver.get(server.base + "/trainer/")
        driver.find_element(By.ID, "token").send_keys(TOKENS["trainer"])
        driver.find_element(By.ID, "signin-button").click()
        wait_for(driver, 5, lambda d: row_state(d, "ann", "default") == "passed", "ann still passed after a restart")
    finally:
        driver.quit()
        server.stop()


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--hostd", required=True)
    p.add_argument("--kelmfare", required=True)
    p.add_argument("--script", required=True)
    p.add_argument("--screenshot")
    args = p.parse_args()
    for name in ("hostd", "kelmfare", "script", "screenshot"):
        if getattr(args, name):
            setattr(args, name, os.path.abspath(getattr(args, name)))
    folder = tempfile.mkdtemp(prefix="kf-dashboard-")
    try:
        run(args, folder)
    except Failure as e:
        print("FAILED: %s" % e)
        with open(os.path.join(folder, "hostd.log")) as f:
            print(f.read()[-4000:])
        return 1
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print("dashboard: every check passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
