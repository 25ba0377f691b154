#!/usr/bin/env python3
"""The page of `namer serve` in a real browser, against a lab of devices.

    page_browser_test.py --lab LAB --namer NAMER --namerd NAMERD --artefacts DIR [--id ID]

Brings up a lab of five devices out of the box on a foreign subnet (the
peer at 172.31.5.5/24, devices without a gateway, settings applied for
real), then runs itself again inside the lab's peer namespace, where
`namer serve`, chromedriver and headless chromium run; nothing runs in
this machine's own network namespace.  The lab is removed at the end, also
on failure.  The cases run in sequence in one browser session: the table,
set-ip (own address, wrong password, applied, taken address), a silent
device, a range applied to every device compared with `namer apply`, and
the server's guard (Host, CSRF token, Origin); no password may appear in
any response the page got or in serve's output.  Screenshots of the table
and of the set-ip dialog go to DIR.  Exit 77 (skipped) without root,
network namespaces, chromium, chromedriver or selenium.
"""

import argparse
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

Devices = 5
PeerAddress = '172.31.5.5'
Password = 'lab-secret'
WrongPassword = 'not-the-password-7'
Range = '172.31.5.30-172.31.5.39'
Netmask = '255.255.255.0'
Port = 8080
Chromium = '/usr/bin/chromium'
Chromedriver = '/usr/bin/chromedriver'


def fail(message):
    print(f'FAIL: {message}', file=sys.stderr)
    sys.exit(1)


def ok(message):
    print(f'ok: {message}', flush=True)


def wait_until(what, probe, seconds):
    """Calls PROBE until it returns something true, for up to SECONDS."""
    deadline = time.monotonic() + seconds
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            fail(f'{what}: not within {seconds} s')
        time.sleep(0.1)


# --- outside: the lab around the run --------------------------------------------

def skip_reason():
    if os.geteuid() != 0:
        return 'needs root'
    if subprocess.run(['unshare', '--net', 'true'], capture_output=True).returncode != 0:
        return 'needs network namespaces'
    for path in (Chromium, Chromedriver):
        if not os.access(path, os.X_OK):
            return f'needs {path} (scripts/install-deps)'
    try:
        import selenium  # noqa: F401
    except ImportError:
        return 'needs python3-selenium (scripts/install-deps)'
    return None


def run_outside(args):
    reason = skip_reason()
    if reason:
        print(f'page_browser_test: skipped ({reason})')
        return 77
    lab = [args.lab]
    env = dict(os.environ, NMLAB_PASSWORD=Password)
    subprocess.run(lab + ['down', '--id', args.id], env=env, capture_output=True)
    try:
        subprocess.run(lab + ['up', str(Devices), '--id', args.id, '--namerd', args.namerd,
                              '--no-gateway', '--peer-address', f'{PeerAddress}/24',
                              '--apply-settings'], env=env, check=True, stdout=subprocess.DEVNULL)
        inside = [args.lab, 'exec', '--id', args.id, 'peer', sys.executable, os.path.abspath(__file__),
                  '--in-peer', '--lab', args.lab, '--id', args.id, '--namer', args.namer,
                  '--namerd', args.namerd, '--artefacts', args.artefacts]
        return subprocess.run(inside, env=env).returncode
    finally:
        for i in range(1, Devices + 1):
            subprocess.run(lab + ['stop', '--id', args.id, f'dev{i}'], env=env, capture_output=True)
        subprocess.run(lab + ['down', '--id', args.id], env=env, check=False)


# --- inside the peer namespace ---------------------------------------------------

class Lab:
    def __init__(self, args):
        self.args = args
        status = subprocess.run([args.lab, 'status', '--id', args.id, '--json'],
                                capture_output=True, text=True, check=True)
        self.plan = json.loads(status.stdout)
        self.state = subprocess.run([args.lab, 'state', '--id', args.id],
                                    capture_output=True, text=True, check=True).stdout.strip()

    def mac(self, i):
        return next(d['mac'] for d in self.plan['devices'] if d['host'] == f'dev{i}')

    def run(self, *words):
        subprocess.run([self.args.lab, *words[:1], '--id', self.args.id, *words[1:]],
                       check=True, stdout=subprocess.DEVNULL)

    def settings_sent(self, i):
        """Whether device I's settings hook ran (it got settings it took)."""
        return os.path.exists(os.path.join(self.state, f'dev{i}', 'settings.env'))

    def forget_settings(self):
        for i in range(1, Devices + 1):
            path = os.path.join(self.state, f'dev{i}', 'settings.env')
            if os.path.exists(path):
                os.remove(path)


class Serve:
    """`namer serve` with short presence times, its output kept in files."""

    def __init__(self, namer, scratch):
        self.out_path = os.path.join(scratch, 'serve.out')
        self.err_path = os.path.join(scratch, 'serve.err')
        self.process = subprocess.Popen(
            [namer, 'serve', '--port', str(Port), '--age', '3', '--query-every', '1'],
            stdout=open(self.out_path, 'w'), stderr=open(self.err_path, 'w'))
        self.url = wait_until('serve prints its URL', self.printed_url, 10)

    def printed_url(self):
        if self.process.poll() is not None:
            fail(f'namer serve ended ({self.process.returncode}): {self.output()}')
        found = re.search(r'http://\S+', open(self.out_path).read())
        return found and found.group(0)

    def output(self):
        return open(self.out_path).read() + open(self.err_path).read()

    def stop(self):
        if self.process.poll() is not None:
            return
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            fail('namer serve did not stop on SIGTERM')


class Browser:
    """Headless chromium through chromedriver; keeps every /api/ answer."""

    def __init__(self, scratch):
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
        options = webdriver.ChromeOptions()
        options.binary_location = Chromium
        for flag in ('--headless=new', '--no-sandbox', '--disable-gpu', '--window-size=1280,800',
                     '--disable-dev-shm-usage', f'--user-data-dir={scratch}/profile'):
            options.add_argument(flag)
        options.set_capability('goog:loggingPrefs', {'performance': 'ALL'})
        self.driver = webdriver.Chrome(service=Service(Chromedriver), options=options)
        self.driver.execute_cdp_cmd('Network.enable', {})
        self.answers = []

    def harvest(self):
        """Keeps the bodies of the /api/ answers received since last time."""
        for entry in self.driver.get_log('performance'):
            message = json.loads(entry['message'])['message']
            if message['method'] != 'Network.loadingFinished':
                continue
            try:
                body = self.driver.execute_cdp_cmd('Network.getResponseBody',
                                                   {'requestId': message['params']['requestId']})
                self.answers.append(body.get('body', ''))
            except Exception:
                pass  # not kept by the browser (a page or a stream)

    def css(self, selector):
        from selenium.webdriver.common.by import By
        return self.driver.find_elements(By.CSS_SELECTOR, selector)

    def one(self, selector):
        found = self.css(selector)
        return found[0] if found else None

    def text(self, selector):
        found = self.one(selector)
        return found.text if found else ''

    def row(self, mac):
        return self.one(f'#devices-body tr[data-key^="{mac}@"]')

    def fetch_json(self, path):
        """GET PATH from the page, as the page itself would."""
        return self.driver.execute_async_script(
            'const done = arguments[1];'
            'fetch(arguments[0], {credentials: "same-origin"}).then((r) => r.text()).then(done);', path)


def row_states(browser):
    """{mac: (state, subnet)} of the table's rows, in one call."""
    return {key.split('@')[0]: (state, subnet) for key, state, subnet in browser.driver.execute_script(
        "return [...document.querySelectorAll('#devices-body tr')]"
        ".map((tr) => [tr.dataset.key, tr.dataset.state, tr.dataset.subnet]);")}


def row_state(browser, mac):
    return row_states(browser).get(mac, (None, None))


# The set-ip dialog of the device MAC: fills it, checks, and when the check
# passes and SEND is set, sends.  Returns (result text, refusals).
def set_ip(browser, mac, address, password, send=True, screenshot=None):
    browser.row(mac).find_element('xpath', './/button[text()="Set address…"]').click()
    form = wait_until('the set-ip dialog opens', lambda: browser.one('dialog#set-ip[open] form'), 3)
    form.find_element('name', 'address').send_keys(address)
    form.find_element('name', 'password').send_keys(password)
    browser.one('#set-ip-submit').click()
    result = wait_until('the check answers', lambda: browser.text('#set-ip-result'), 10)
    if screenshot:
        browser.driver.save_screenshot(screenshot)
    if send and result.startswith('checked'):
        browser.one('#set-ip-submit').click()

        def answered():
            text = browser.text('#set-ip-result')
            return text if text != 'sending…' and not text.startswith('checked') else None
        result = wait_until('set-ip answers', answered, 20)
    refusals = browser.text('#set-ip-refusals')
    if browser.one('#set-ip-form [name=password]').get_attribute('value'):
        fail('the password field keeps the password after an attempt')
    browser.one('#set-ip-close').click()
    return result, refusals


def case_table(browser, lab, serve, artefacts):
    opened = time.monotonic()
    browser.driver.get(serve.url)
    macs = [lab.mac(i) for i in range(1, Devices + 1)]
    wait_until('every row foreign', lambda: all(row_states(browser).get(m, (0, 0))[1] == 'foreign'
                                                for m in macs), 3)
    seconds = time.monotonic() - opened
    if seconds > 3:
        fail(f'the rows took {seconds:.1f} s to show foreign')
    ok(f'{Devices} rows foreign {seconds:.1f} s after opening the page')
    count = browser.text('#count')
    if count != f'{Devices} devices, {Devices} foreign':
        fail(f'count says "{count}"')
    link = browser.row(macs[0]).find_element('css selector', 'a')
    if not re.fullmatch(r'http://10\.77\.[0-9.]+/', link.get_attribute('href')) or \
            'noopener' not in link.get_attribute('rel'):
        fail(f'http link {link.get_attribute("href")} rel {link.get_attribute("rel")}')
    browser.one('#filter').send_keys(macs[1])
    wait_until('the filter leaves one row', lambda: len(browser.css('#devices-body tr')) == 1, 3)
    browser.one('#filter').clear()
    browser.one('#filter').send_keys(' ')  # an input event; blank matches all
    wait_until('all rows again', lambda: len(browser.css('#devices-body tr')) == Devices, 3)
    browser.driver.save_screenshot(os.path.join(artefacts, 'page-table.png'))
    ok('count, http link, filter; screenshot of the table')


def case_set_ip(browser, lab, artefacts):
    lab.forget_settings()
    mac1, mac2 = lab.mac(1), lab.mac(2)
    result, refusals = set_ip(browser, mac1, f'{PeerAddress}/24', Password)
    if not result.startswith('refused') or not refusals:
        fail(f'own address: "{result}" / "{refusals}"')
    ok(f'own address refused before sending: {refusals}')

    result, _ = set_ip(browser, mac2, '172.31.5.21/24', WrongPassword)
    if not re.search(r'refused\b.*[a-z]{3,} [a-z]{3,}', result, re.IGNORECASE) or lab.settings_sent(2):
        fail(f'wrong password: "{result}"')
    ok(f'wrong password: {result}')

    result, _ = set_ip(browser, mac1, '172.31.5.20/24', Password,
                       screenshot=os.path.join(artefacts, 'page-set-ip.png'))
    if result != 'applied: seen at 172.31.5.20':
        fail(f'set-ip: "{result}"')
    wait_until('the row turns ok', lambda: row_state(browser, mac1)[1] == 'ok', 10)
    ok('applied: seen at 172.31.5.20, row ok; screenshot of the dialog')

    result, refusals = set_ip(browser, mac2, '172.31.5.20/24', Password)
    if not result.startswith('refused') or '172.31.5.20' not in refusals:
        fail(f'taken address: "{result}" / "{refusals}"')
    if lab.settings_sent(2):
        fail('settings reached dev2')
    ok(f'taken address refused before sending: {refusals}')


def case_silent(browser, lab):
    mac = lab.mac(Devices)
    lab.run('stop', f'dev{Devices}')
    wait_until('the stopped device turns silent', lambda: row_state(browser, mac)[0] == 'silent', 10)
    lab.run('start', f'dev{Devices}')
    wait_until('it is back', lambda: row_state(browser, mac)[0] != 'silent', 10)
    ok('a stopped device turns silent and comes back')


def plan_rows(browser):
    return {tr.find_element('css selector', 'td:nth-child(2)').text:
            (tr.get_attribute('data-result'), tr.find_element('css selector', 'td:nth-child(5)').text)
            for tr in browser.css('#plan-rows tbody tr')}


def namer_apply(args, *extra):
    command = [args.namer, 'apply', '--range', Range, '--netmask', Netmask, '--gateway', '0.0.0.0',
               '--format', 'json', *extra]
    done = subprocess.run(command, capture_output=True, text=True)
    try:
        return {row['mac']: row for row in json.loads(done.stdout)['rows']}
    except (ValueError, KeyError):
        fail(f'namer apply {extra}: {done.returncode} {done.stdout} {done.stderr}')


def arrow(change):
    if change['old'] == change['new']:
        return f'{change["field"]} kept {change["new"]}'
    return f'{change["field"]} {change["old"]} → {change["new"]}'


def case_range(browser, args, scratch):
    cli = namer_apply(args, '--dry-run')
    if len(cli) != Devices:
        fail(f'namer apply --dry-run lists {len(cli)} devices')
    form = browser.one('#plan-form')
    form.find_element('name', 'range').send_keys(Range)
    form.find_element('name', 'netmask').send_keys(Netmask)
    form.find_element('name', 'gateway').send_keys('0.0.0.0')
    form.find_element('css selector', 'button[type=submit]').click()
    wait_until('the dry run', lambda: len(browser.css('#plan-rows tbody tr')) == Devices, 15)
    want = {mac: ('would-apply', '; '.join(arrow(c) for c in row['changes'])) for mac, row in cli.items()}
    if plan_rows(browser) != want:
        fail(f'dry run on the page {plan_rows(browser)} != namer apply --dry-run {want}')
    ok('the page\'s dry run equals namer apply --dry-run')

    apply = browser.one('#apply-form')
    apply.find_element('name', 'password').send_keys(Password)
    apply.find_element('css selector', 'button[type=submit]').click()
    wait_until('progress shown', lambda: re.search(r'\d+ of 5 rows done', browser.text('#plan-message')), 5)
    wait_until('every row applied', lambda: browser.text('#plan-message').startswith('done'), 60)
    job = browser.one('#apply-csv').get_attribute('href').rsplit('/', 1)[1][:-len('.csv')]
    rows = {row['mac']: row for row in json.loads(browser.fetch_json(f'/api/apply/{job}'))['rows']}
    got = {mac: (row['result'], row['address']) for mac, row in rows.items()}
    want = {mac: ('applied', row['address']) for mac, row in cli.items()}
    if got != want:
        fail(f'applied from the page {got} != namer apply --dry-run {want}')
    csv = browser.fetch_json(f'/api/apply/{job}.csv').strip().splitlines()
    if len(csv) != Devices + 1:
        fail(f'the CSV has {len(csv)} lines')
    password_file = os.path.join(scratch, 'pw')
    with open(os.open(password_file, os.O_WRONLY | os.O_CREAT, 0o600), 'w') as file:
        file.write(f'{Password}\n')
    again = namer_apply(args, '--yes', '--user', 'admin', '--password-file', password_file)
    if {mac: (row['result'], row['address']) for mac, row in again.items()} != \
            {mac: ('unchanged', row['address']) for mac, row in cli.items()}:
        fail(f'namer apply after the page: {again}')
    ok('applied from the page with progress, the same addresses as namer apply (which then changes nothing), CSV')


def request(url, method='GET', headers=None, body=None):
    call = urllib.request.Request(url, method=method, headers=headers or {},
                                  data=body.encode() if body is not None else None)
    try:
        with urllib.request.urlopen(call, timeout=10) as answer:
            return answer.status, answer.read().decode(), answer.headers
    except urllib.error.HTTPError as error:
        return error.code, error.read().decode(), error.headers


def case_guard(serve, mac, answers):
    base = serve.url.split('?')[0].rstrip('/')
    origin = base
    host = base.split('//', 1)[1]
    status, _, _ = request(f'{base}/api/devices', headers={'Host': f'attacker.example:{Port}'})
    if status != 421:
        fail(f'a foreign Host got {status}')
    status, body, headers = request(f'{base}/api/session', headers={'Host': host})
    cookie = (headers.get('Set-Cookie') or '').split(';')[0]
    csrf = json.loads(body)['csrf']
    ping = json.dumps({'mac': mac})
    json_type = {'Content-Type': 'application/json', 'Cookie': cookie}
    cases = [('no token', {**json_type, 'Origin': origin}, 403),
             ('another Origin', {**json_type, 'Origin': 'http://attacker.example', 'X-CSRF-Token': csrf}, 403),
             ('token and Origin', {**json_type, 'Origin': origin, 'X-CSRF-Token': csrf}, 200)]
    for name, headers, want in cases:
        status, body, _ = request(f'{base}/api/ping', 'POST', headers, ping)
        answers.append(body)
        if status != want:
            fail(f'POST with {name}: {status}, expected {want}')
    ok('a foreign Host 421, a POST without the token or with another Origin 403')


def run_inside(args):
    lab = Lab(args)
    os.makedirs(args.artefacts, exist_ok=True)
    scratch = tempfile.mkdtemp(prefix='page-browser-')
    serve = Serve(args.namer, scratch)
    browser = None
    try:
        browser = Browser(scratch)
        case_table(browser, lab, serve, args.artefacts)
        case_set_ip(browser, lab, args.artefacts)
        browser.harvest()
        case_silent(browser, lab)
        case_range(browser, args, scratch)
        browser.harvest()
        case_guard(serve, lab.mac(2), browser.answers)
        if not browser.answers:
            fail('no answer of the server was kept')
        for secret in (Password, WrongPassword):
            if any(secret in answer for answer in browser.answers) or secret in serve.output():
                fail(f'a password ({secret}) in an answer or in serve\'s output')
        ok(f'no password in {len(browser.answers)} answers or in serve\'s output')
        serve.stop()
        if re.search(r'Sanitizer|runtime error:', serve.output()):
            fail(f'sanitizer report from namer serve: {serve.output()}')
    finally:
        if browser:
            browser.driver.quit()
        serve.stop()
        shutil.rmtree(scratch, ignore_errors=True)
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--lab', required=True)
    parser.add_argument('--namer', required=True)
    parser.add_argument('--namerd', required=True)
    parser.add_argument('--artefacts', required=True)
    parser.add_argument('--id', default='page')
    parser.add_argument('--in-peer', action='store_true')
    args = parser.parse_args()
    return run_inside(args) if args.in_peer else run_outside(args)


if __name__ == '__main__':
    sys.exit(main())
