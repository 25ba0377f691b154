// The page's behaviour: the live table from the server-sent events of
// /api/events, the actions per device and bench commissioning, all through
// the JSON API of `namer serve`.
//
// Device texts are untrusted: everything a device says reaches the page
// through textContent or an attribute, never as markup.  Passwords are read
// from their field when a request is sent and the field is cleared after
// each attempt; nothing else holds them.
'use strict';

const session = { csrf: '' };
// key (mac@heardOn) -> { row, at: ms when received, signature: the row
// without its age, which tells whether its shown row still fits }
const devices = new Map();
const shownRows = new Map();  // key -> { signature, tr }: rows built once
const view = { column: 'address', descending: false, filter: '' };
let renderPending = false;

// --- requests -----------------------------------------------------------------

// POSTs BODY as JSON with the session's CSRF token; resolves to the parsed
// answer, or to { error } in words when the server or the network refused.
async function post(path, body) {
  let response;
  try {
    response = await fetch(path, {
      method: 'POST',
      credentials: 'same-origin',
      headers: { 'Content-Type': 'application/json', 'X-CSRF-Token': session.csrf },
      body: JSON.stringify(body),
    });
  } catch (e) {
    return { error: 'namer serve cannot be reached' };
  }
  return answerOf(response);
}

async function get(path) {
  try {
    return answerOf(await fetch(path, { credentials: 'same-origin' }));
  } catch (e) {
    return { error: 'namer serve cannot be reached' };
  }
}

async function answerOf(response) {
  let answer = null;
  try { answer = await response.json(); } catch (e) { answer = null; }
  if (response.ok && answer) return answer;
  const said = answer && (answer.error || answer.text);
  return { error: said || `the server answered ${response.status} ${response.statusText}` };
}

// --- small helpers ------------------------------------------------------------

function element(tag, text, className) {
  const node = document.createElement(tag);
  if (text !== undefined && text !== null) node.textContent = String(text);
  if (className) node.className = className;
  return node;
}

function byId(id) { return document.getElementById(id); }

function prefixOf(netmask) {
  if (!netmask) return null;
  const bits = netmask.split('.').reduce((n, part) => n * 256 + Number(part), 0);
  let prefix = 0;
  for (let bit = 31; bit >= 0 && (bits / 2 ** bit) % 2 >= 1; bit--) prefix++;
  return prefix;
}

function changeText(change) {
  return change.old === change.new ? `${change.field} kept ${change.new}`
                                   : `${change.field} ${change.old} → ${change.new}`;
}

function fillList(list, items, text) {
  list.replaceChildren(...(items || []).map((item) => element('li', text ? text(item) : item)));
}

// --- the live table -----------------------------------------------------------

function secondsAgo(entry) {
  return Math.max(0, Math.round((entry.row.lastHeard || 0) + (Date.now() - entry.at) / 1000));
}

function servicesCell(row) {
  const cell = element('td');
  (row.services || []).forEach((service, i) => {
    if (i) cell.append(',');
    const text = `${service.name}=${service.port}`;
    if (service.name === 'http' && row.httpUrl) {
      const link = element('a', text);
      link.href = row.httpUrl;
      link.rel = 'noopener noreferrer';
      link.target = '_blank';
      cell.append(link);
    } else {
      cell.append(text);
    }
  });
  return cell;
}

function texts(row) {
  return [row.text37, row.text38, row.text39, row.text40].filter((t) => t).join(' · ');
}

// The columns as `namer watch --table` shows them: header, sort key, cell.
const Columns = [
  { title: 'State', key: 'state', value: (e) => e.row.state },
  { title: 'MAC', key: 'mac', value: (e) => e.row.mac },
  { title: 'Address', key: 'address', cell: addressCell, value: (e) => addressText(e.row),
    order: (e) => (e.row.address || '').split('.').map((p) => p.padStart(3, '0')).join('.') },
  { title: 'Subnet', key: 'subnet', value: (e) => e.row.subnet },
  { title: 'Heard on', key: 'heardOn', value: (e) => e.row.heardOn },
  { title: 'Name', key: 'name', value: (e) => e.row.name },
  { title: 'Type', key: 'type', value: (e) => `${e.row.type}/${e.row.subtype}`,
    order: (e) => e.row.type * 65536 + e.row.subtype },
  { title: 'Texts', key: 'texts', value: (e) => texts(e.row) },
  { title: 'Services', key: 'services', cell: servicesCell,
    value: (e) => (e.row.services || []).map((s) => `${s.name}=${s.port}`).join(',') },
  { title: 'Last heard', key: 'lastHeard', value: (e) => `${secondsAgo(e)} s`, order: secondsAgo },
];

// The address, flagged DUPLICATE (as the terminal does) when another device
// reports it too.
function addressCell(row) {
  const cell = element('td', addressText(row));
  if (row.duplicate) cell.append(' ', element('span', 'DUPLICATE', 'duplicate'));
  return cell;
}

function addressText(row) {
  const prefix = prefixOf(row.netmask);
  if (row.dhcp && (!row.address || row.address === '0.0.0.0')) return '(auto)';
  return prefix === null ? row.address : `${row.address}/${prefix}`;
}

function buildHead() {
  const head = byId('devices-head');
  for (const column of Columns) {
    const th = element('th');
    th.dataset.key = column.key;
    const button = element('button', column.title);
    button.type = 'button';
    button.title = `sort by ${column.title.toLowerCase()}`;
    button.addEventListener('click', () => {
      view.descending = view.column === column.key ? !view.descending : false;
      view.column = column.key;
      scheduleRender();
    });
    th.append(button);
    head.append(th);
  }
  head.append(element('th', 'Actions'));
}

function matches(entry, filter) {
  if (!filter) return true;
  const row = entry.row;
  return [row.mac, row.address, row.name, texts(row), row.heardOn, row.state, row.subnet]
    .some((text) => (text || '').toLowerCase().includes(filter));
}

function sortedRows() {
  const column = Columns.find((c) => c.key === view.column) || Columns[2];
  const order = column.order || column.value;
  const rows = [...devices.values()].filter((e) => matches(e, view.filter));
  rows.sort((a, b) => {
    const x = order(a), y = order(b);
    const byColumn = x < y ? -1 : x > y ? 1 : 0;
    return (view.descending ? -byColumn : byColumn) || (a.row.key < b.row.key ? -1 : 1);
  });
  return rows;
}

function actionButton(label, title, handler) {
  const button = element('button', label);
  button.type = 'button';
  button.title = title;
  button.addEventListener('click', handler);
  return button;
}

function deviceRow(entry) {
  const tr = element('tr');
  tr.dataset.key = entry.row.key;
  tr.dataset.state = entry.row.state;
  tr.dataset.subnet = entry.row.subnet;
  for (const column of Columns) {
    const cell = column.cell ? column.cell(entry.row) : element('td', column.value(entry));
    cell.dataset.column = column.key;
    tr.append(cell);
  }
  const mac = entry.row.mac;
  const actions = element('td', null, 'actions');
  actions.append(actionButton('Ping', `ping ${mac}`, () => ping(mac)),
                 actionButton('Records', `read the records of ${mac}`, () => readRecords(mac)),
                 actionButton('Set address…', `give ${mac} an address`,
                              () => openSetIp(devices.get(entry.row.key) || entry)));
  tr.append(actions);
  return tr;
}

// The table row of ENTRY: the one built before while the device says the
// same, with its age brought up to date.
function shownRow(entry) {
  const shown = shownRows.get(entry.row.key);
  if (shown && shown.signature === entry.signature) {
    shown.tr.querySelector('[data-column="lastHeard"]').textContent = `${secondsAgo(entry)} s`;
    return shown.tr;
  }
  const tr = deviceRow(entry);
  shownRows.set(entry.row.key, { signature: entry.signature, tr });
  return tr;
}

// Puts the rows in the table in order; a button that had the keyboard focus keeps it.
function render() {
  renderPending = false;
  const rows = sortedRows();
  for (const key of shownRows.keys()) if (!devices.has(key)) shownRows.delete(key);
  const focused = document.activeElement;
  const focusedRow = focused && focused.closest && focused.closest('#devices-body tr');
  const focusedAt = focusedRow ? [focusedRow.dataset.key, focused.textContent] : null;
  const body = byId('devices-body');
  body.replaceChildren(...rows.map(shownRow));
  if (focusedAt) {
    const again = [...body.children].find((tr) => tr.dataset.key === focusedAt[0]);
    const button = again && [...again.querySelectorAll('button')].find((b) => b.textContent === focusedAt[1]);
    if (button) button.focus();
  }
  for (const th of byId('devices-head').children) {
    if (!th.dataset.key) continue;
    th.setAttribute('aria-sort', th.dataset.key !== view.column ? 'none'
                                 : view.descending ? 'descending' : 'ascending');
  }
  const all = [...devices.values()];
  const foreign = all.filter((e) => e.row.subnet === 'foreign').length;
  let count = `${all.length} device${all.length === 1 ? '' : 's'}, ${foreign} foreign`;
  if (view.filter) count = `${rows.length} of ${count}`;
  byId('count').textContent = count;
  byId('no-devices').hidden = all.length > 0;
}

// The "last heard" column ages between events.
function ageLastHeard() {
  for (const tr of byId('devices-body').children) {
    const entry = devices.get(tr.dataset.key);
    const cell = tr.querySelector('[data-column="lastHeard"]');
    if (entry && cell) cell.textContent = `${secondsAgo(entry)} s`;
  }
}

function scheduleRender() {
  if (renderPending) return;
  renderPending = true;
  requestAnimationFrame(render);
}

function entryOf(row, at) {
  const { lastHeard, ...said } = row;
  return { row, at, signature: JSON.stringify(said) };
}

function takeSnapshot(body) {
  const now = Date.now();
  devices.clear();
  for (const row of body.devices || []) devices.set(row.key, entryOf(row, now));
  scheduleRender();
}

function takeUpdate(update) {
  const row = update.device;
  if (!row || !row.key) return;
  if (update.event === 'gone') devices.delete(row.key);
  else devices.set(row.key, entryOf(row, Date.now()));
  scheduleRender();
}

function follow() {
  const events = new EventSource('/api/events', { withCredentials: true });
  const connection = byId('connection');
  const parsed = (handler) => (message) => {
    let data;
    try { data = JSON.parse(message.data); } catch (e) { return; }
    handler(data);
  };
  events.addEventListener('snapshot', parsed(takeSnapshot));
  events.addEventListener('update', parsed(takeUpdate));
  events.addEventListener('apply', parsed(takeApplyRow));
  events.addEventListener('open', () => { connection.textContent = ''; });
  events.addEventListener('error', () => {
    connection.textContent = 'connection to namer serve lost; trying again…';
  });
}

// --- panel: ping and records --------------------------------------------------

function showPanel(title, content) {
  byId('panel-title').textContent = title;
  byId('panel-body').replaceChildren(...content);
  byId('panel').hidden = false;
}

async function ping(mac) {
  showPanel(`Ping ${mac}`, [element('p', 'pinging…')]);
  const answer = await post('/api/ping', { mac });
  const text = answer.error || answer.text || (answer.ok ? 'answered' : 'no answer');
  showPanel(`Ping ${mac}`, [element('p', text, answer.ok ? 'good' : 'bad')]);
}

async function readRecords(mac) {
  showPanel(`Records of ${mac}`, [element('p', 'reading…')]);
  const answer = await post('/api/get', { mac });
  const content = [element('p', answer.error || answer.text || '', answer.error ? 'bad' : '')];
  if (Array.isArray(answer.records)) {
    const table = element('table');
    const head = element('tr');
    head.append(element('th', 'Type'), element('th', 'Record'), element('th', 'Value'));
    table.append(head);
    for (const record of answer.records) {
      const tr = element('tr');
      const value = Array.isArray(record.value)
        ? record.value.map((s) => `${s.name}=${s.port}`).join(',') : record.value;
      tr.append(element('td', record.type), element('td', record.name),
                element('td', record.held === false ? '(not held)' : value));
      table.append(tr);
    }
    content.push(table);
  }
  showPanel(`Records of ${mac}`, content);
}

// --- the set-address dialog ---------------------------------------------------

const setIp = { mac: '', checked: false };

function setIpFields() {
  const form = byId('set-ip-form');
  return {
    mac: setIp.mac,
    address: form.address.value.trim(),
    netmask: form.netmask.value.trim(),
    gateway: form.gateway.value.trim(),
  };
}

function showCheck(answer) {
  fillList(byId('set-ip-refusals'), answer.error ? [answer.error] : answer.refusals);
  fillList(byId('set-ip-warnings'), answer.warnings);
  fillList(byId('set-ip-changes'), answer.changes, changeText);
}

function setChecked(checked) {
  setIp.checked = checked;
  byId('set-ip-submit').textContent = checked ? 'Set address' : 'Check';
}

function openSetIp(entry) {
  const form = byId('set-ip-form');
  setIp.mac = entry.row.mac;
  byId('set-ip-device').textContent =
    `${entry.row.mac} at ${addressText(entry.row)} on ${entry.row.heardOn}`;
  form.address.value = '';
  form.netmask.value = '';
  form.gateway.value = '';
  form.password.value = '';
  showCheck({});
  byId('set-ip-result').textContent = '';
  setChecked(false);
  byId('set-ip').showModal();
  form.address.focus();
}

// The first submit checks (nothing is sent to the device) and shows what
// would change; the second, unless a field changed since, sets the address.
async function submitSetIp(event) {
  event.preventDefault();
  const form = byId('set-ip-form');
  const result = byId('set-ip-result');
  const fields = setIpFields();
  const check = await post('/api/set-ip/check', fields);
  showCheck(check);
  if (check.error || !check.ok) {
    result.textContent = 'refused: nothing was sent to the device';
    result.className = 'bad';
    form.password.value = '';
    setChecked(false);
    return;
  }
  if (!setIp.checked) {
    result.textContent = 'checked: press Set address to send';
    result.className = '';
    setChecked(true);
    return;
  }
  result.textContent = 'sending…';
  result.className = '';
  const password = form.password.value;
  form.password.value = '';
  const answer = await post('/api/set-ip',
                            { ...fields, user: form.user.value, password });
  result.textContent = answer.error || answer.text || answer.outcome;
  result.className = answer.outcome === 'applied' ? 'good'
                   : answer.outcome === 'accepted' ? '' : 'bad';
  setChecked(false);
}

function closeSetIp() {
  byId('set-ip-form').password.value = '';
  byId('set-ip').close();
}

// --- bench commissioning ------------------------------------------------------

const bench = { job: '', rows: new Map() };  // line -> row of the shown run

async function planRequest() {
  const form = byId('plan-form');
  if (form.source.value === 'plan') {
    const file = form.plan.files[0];
    if (!file) return { error: 'choose a plan file' };
    return { plan: await file.text() };
  }
  return { range: form.range.value.trim(), netmask: form.netmask.value.trim(),
           gateway: form.gateway.value.trim() };
}

function planRow(row) {
  const tr = element('tr');
  tr.dataset.line = row.line;
  tr.dataset.result = row.result || '';
  tr.append(element('td', row.line), element('td', row.mac || ''), element('td', row.heardOn || ''),
            element('td', row.result || 'waiting…', 'result'),
            element('td', (row.changes || []).map(changeText).join('; ')),
            element('td', row.detail || ''));
  return tr;
}

function showPlanRows() {
  const table = byId('plan-rows');
  const rows = [...bench.rows.values()].sort((a, b) => a.line - b.line);
  table.tBodies[0].replaceChildren(...rows.map(planRow));
  table.hidden = rows.length === 0;
}

function applyProgress() {
  const rows = [...bench.rows.values()];
  const done = rows.filter((r) => r.done).length;
  return `${done} of ${rows.length} rows done`;
}

async function dryRun(event) {
  event.preventDefault();
  const message = byId('plan-message');
  const request = await planRequest();
  if (request.error) { message.textContent = request.error; return; }
  message.textContent = 'dry run…';
  const answer = await post('/api/apply/plan', { ...request, dryRun: true });
  bench.job = '';
  bench.rows = new Map((answer.rows || []).map((row) => [row.line, row]));
  bench.request = request;
  showPlanRows();
  byId('apply-csv').hidden = true;
  const sendable = (answer.rows || []).some((row) => row.result === 'would-apply');
  byId('apply-form').hidden = !sendable;
  message.textContent = answer.error ||
    `dry run: ${bench.rows.size} rows, ${(answer.rows || []).filter((r) => r.result === 'would-apply').length} would change; nothing was sent`;
}

async function apply(event) {
  event.preventDefault();
  const form = byId('apply-form');
  const message = byId('plan-message');
  const password = form.password.value;
  form.password.value = '';
  const answer = await post('/api/apply/plan',
                            { ...bench.request, dryRun: false, user: form.user.value, password });
  if (answer.error || !answer.job) { message.textContent = answer.error || 'no job started'; return; }
  bench.job = answer.job;
  for (const row of bench.rows.values()) { row.result = ''; row.done = false; }
  showPlanRows();
  const csv = byId('apply-csv');
  csv.href = `/api/apply/${encodeURIComponent(answer.job)}.csv`;
  csv.hidden = false;
  message.textContent = `applying: ${applyProgress()}`;
  pollJob(answer.job);
}

function takeApplyRow(data) {
  const row = data.row || data;
  if (!bench.job || (data.job && data.job !== bench.job) || row.line === undefined) return;
  bench.rows.set(row.line, { ...row, done: true });
  showPlanRows();
  byId('plan-message').textContent = `applying: ${applyProgress()}`;
}

// The job's state as the server keeps it, until it is done: rows missed by
// the event stream (a reconnect) still arrive.
async function pollJob(job) {
  while (bench.job === job) {
    const answer = await get(`/api/apply/${encodeURIComponent(job)}`);
    if (bench.job !== job) return;
    if (answer.error) { byId('plan-message').textContent = answer.error; return; }
    for (const row of answer.rows || []) bench.rows.set(row.line, { ...row, done: true });
    showPlanRows();
    if (answer.done) {
      byId('plan-message').textContent = `done: ${applyProgress()}`;
      return;
    }
    byId('plan-message').textContent = `applying: ${applyProgress()}`;
    await new Promise((resolve) => setTimeout(resolve, 1000));
  }
}

function showSource() {
  const plan = byId('plan-form').source.value === 'plan';
  byId('plan-fields').hidden = !plan;
  byId('range-fields').hidden = plan;
}

// --- start --------------------------------------------------------------------

async function start() {
  buildHead();
  const answer = await get('/api/session');
  if (answer.error) {
    byId('count').textContent = `no session: ${answer.error}`;
    return;
  }
  session.csrf = answer.csrf;
  if (new URLSearchParams(location.search).has('token')) history.replaceState(null, '', '/');
  byId('query').addEventListener('click', () => post('/api/query', {}));
  byId('filter').addEventListener('input', (e) => {
    view.filter = e.target.value.trim().toLowerCase();
    scheduleRender();
  });
  byId('panel-close').addEventListener('click', () => { byId('panel').hidden = true; });
  const setIpForm = byId('set-ip-form');
  setIpForm.addEventListener('submit', submitSetIp);
  setIpForm.addEventListener('input', (e) => { if (e.target.name !== 'password') setChecked(false); });
  byId('set-ip-close').addEventListener('click', closeSetIp);
  byId('set-ip').addEventListener('close', () => { setIpForm.password.value = ''; });
  byId('plan-form').addEventListener('submit', dryRun);
  byId('plan-form').addEventListener('change', showSource);
  // Apply sends what the dry run showed; a changed form needs a new one.
  byId('plan-form').addEventListener('input', () => { byId('apply-form').hidden = true; });
  byId('apply-form').addEventListener('submit', apply);
  follow();
  setInterval(ageLastHeard, 1000);
}

start();
