// The realtime database, in the REST form of its public reference, under /rtdb:
//
//   GET|PUT|POST|PATCH|DELETE /rtdb/<path>.json?auth=<ID token>[&orderBy="t"&limitToLast=N...]
//
// GET answers the value or null; PUT writes and echoes the value; POST adds a child under a new
// push id and answers {"name": id}; PATCH writes the named children (keys may be paths) and echoes
// the body; DELETE answers null. {".sv": "timestamp"} becomes the server's time in ms and
// {".sv": {"increment": n}} adds n. X-HTTP-Method-Override turns a POST into another method;
// print=silent answers 204. Queries: orderBy ("$key", "$value" or a child name, as JSON text),
// limitToFirst, limitToLast, startAt, endAt, equalTo; ordering by a child needs an index.
//
// A GET with "Accept: text/event-stream" streams the node: first `put` {"path": "/", "data"}
// with the whole node, then `put` or `patch` events for each change, `keep-alive` (data null)
// every --keepalive-ms, and `auth_revoked` when the ID token expires, which ends the stream.
//
// The auth parameter must be an ID token of the account service. The rules, as code below: the
// database holds only the friend-request inboxes. requests/$r is read only by $r;
// requests/$r/$s is written only by $r or $s, and holds at most `s` = "1" and a number `t` that
// lies within a minute of the server's time once server values are resolved (a request from an
// invite link, `s` = "1", may be dated back up to a year, so it sorts behind the fresh ones).
// Refusals are 401 {"error": "Permission denied"}; a body that is not JSON is a 400.
'use strict';

const crypto = require('node:crypto');
const { send, sendJson } = require('../router');
const { uidOf } = require('./auth');

const MAX_DEPTH = 32;
const MAX_KEY_BYTES = 768;
const MINUTE_MS = 60 * 1000;
const LINK_BACKDATE_MS = 366 * 24 * 3600 * 1000;

// ---- rules ----------------------------------------------------------------------------------

function isPlainObject(v) {
  return v !== null && typeof v === 'object' && !Array.isArray(v);
}

const RULES = [
  {
    path: ['requests', '$r'],
    read: (auth, vars) => auth !== null && auth.uid === vars.r,
    indexOn: ['t'],
  },
  {
    path: ['requests', '$r', '$s'],
    write: (auth, vars) => auth !== null && (auth.uid === vars.r || auth.uid === vars.s),
    // A friend request: a number `t`, and `s` = "1" when it came from an invite link. Nothing
    // else, so an entry cannot name a sender other than its own key. `t` orders the inbox: one
    // far ahead of the server's time would pin a request to the top.
    validate: (value, now) =>
      isPlainObject(value) &&
      Object.keys(value).every((k) => k === 's' || k === 't') &&
      typeof value.t === 'number' &&
      (value.s === undefined || value.s === '1') &&
      value.t <= now + MINUTE_MS &&
      value.t >= now - (value.s === '1' ? LINK_BACKDATE_MS : MINUTE_MS),
  },
];

// Variables of a rule whose pattern matches the start of path, or null.
function matchRule(rule, path) {
  if (rule.path.length > path.length) return null;
  const vars = {};
  for (let i = 0; i < rule.path.length; ++i) {
    const seg = rule.path[i];
    if (seg.startsWith('$')) vars[seg.slice(1)] = path[i];
    else if (seg !== path[i]) return null;
  }
  return vars;
}

// Read and write rules cascade: a grant at a node covers everything below it.
function granted(kind, path, auth) {
  for (const rule of RULES) {
    if (!rule[kind]) continue;
    const vars = matchRule(rule, path);
    if (vars && rule[kind](auth, vars)) return true;
  }
  return false;
}

function indexed(path, child) {
  return RULES.some(
    (r) => r.indexOn && r.path.length === path.length && matchRule(r, path) && r.indexOn.includes(child),
  );
}

// Every node a rule validates that a write at `changed` touches must hold a valid new value
// (deleted nodes are not validated).
function validWrite(root, changed, now) {
  for (const rule of RULES) {
    if (!rule.validate) continue;
    const nodes = [];
    if (rule.path.length <= changed.length) {
      if (matchRule(rule, changed)) nodes.push(changed.slice(0, rule.path.length));
    } else if (matchRule({ path: rule.path.slice(0, changed.length) }, changed)) {
      // The rule lies below the write: every node of the new value at the rule's depth.
      const walk = (node, path) => {
        if (path.length === rule.path.length) {
          if (matchRule(rule, path)) nodes.push(path);
          return;
        }
        if (!isPlainObject(node)) return;
        for (const k of Object.keys(node)) walk(node[k], [...path, k]);
      };
      walk(getAt(root, changed), changed);
    }
    for (const p of nodes) {
      const v = getAt(root, p);
      if (v !== null && !rule.validate(v, now)) return false;
    }
  }
  return true;
}

// ---- the tree -------------------------------------------------------------------------------

function getAt(root, path) {
  let node = root;
  for (const k of path) {
    if (!isPlainObject(node) || !(k in node)) return null;
    node = node[k];
  }
  return node === undefined ? null : node;
}

// Empty objects and nulls do not exist in the database.
function prune(v) {
  if (!isPlainObject(v)) return v;
  const out = {};
  for (const [k, c] of Object.entries(v)) {
    const p = prune(c);
    if (p !== null) out[k] = p;
  }
  return Object.keys(out).length ? out : null;
}

function setAt(root, path, value) {
  if (path.length === 0) return prune(value);
  const [k, ...rest] = path;
  const node = isPlainObject(root) ? { ...root } : {};
  const child = setAt(node[k] === undefined ? null : node[k], rest, value);
  if (child === null) delete node[k];
  else node[k] = child;
  return Object.keys(node).length ? node : null;
}

function validKey(k) {
  return (
    typeof k === 'string' &&
    k.length > 0 &&
    Buffer.byteLength(k) <= MAX_KEY_BYTES &&
    !/[.$#[\]/\u0000-\u001f\u007f]/.test(k)
  );
}

// Arrays are stored as objects keyed by index; numbers must be finite.
function normalise(v, depth) {
  if (depth > MAX_DEPTH) throw new Error('Data too deeply nested');
  if (v === null || typeof v === 'boolean' || typeof v === 'string') return v;
  if (typeof v === 'number') {
    if (!Number.isFinite(v)) throw new Error('Invalid number');
    return v;
  }
  if (Array.isArray(v)) v = Object.fromEntries(v.map((c, i) => [String(i), c]));
  const out = {};
  for (const [k, c] of Object.entries(v)) {
    if (k === '.sv' || k === '.value' || k === '.priority') {
      out[k] = c;
      continue;
    }
    if (!validKey(k)) throw new Error(`Invalid key: ${k}`);
    out[k] = normalise(c, depth + 1);
  }
  return out;
}

// {".sv": ...} placeholders become values; `current` is what the location holds now.
function resolve(v, now, current) {
  if (!isPlainObject(v)) return v;
  if ('.sv' in v) {
    const sv = v['.sv'];
    if (sv === 'timestamp') return now;
    if (isPlainObject(sv) && typeof sv.increment === 'number') {
      return (typeof current === 'number' ? current : 0) + sv.increment;
    }
    throw new Error('Invalid server value');
  }
  if ('.value' in v) return resolve(v['.value'], now, current);
  const out = {};
  for (const [k, c] of Object.entries(v)) {
    if (k === '.priority') continue;
    out[k] = resolve(c, now, isPlainObject(current) ? current[k] : null);
  }
  return out;
}

// On reads, a node whose keys are mostly the indexes 0..n-1 comes back as an array.
function present(v) {
  if (!isPlainObject(v)) return v;
  const keys = Object.keys(v);
  const out = {};
  for (const k of keys) out[k] = present(v[k]);
  if (keys.every((k) => /^(0|[1-9]\d{0,8})$/.test(k))) {
    const max = Math.max(...keys.map(Number));
    if (keys.length * 2 > max) {
      const arr = new Array(max + 1).fill(null);
      for (const k of keys) arr[Number(k)] = out[k];
      return arr;
    }
  }
  return out;
}

// Push ids: 8 characters of time then 12 random ones, ordered by creation.
const PUSH_CHARS = '-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz';
let lastPush = { time: 0, rand: [] };
function pushId(now) {
  let t = now;
  let head = '';
  for (let i = 0; i < 8; ++i) {
    head = PUSH_CHARS[t % 64] + head;
    t = Math.floor(t / 64);
  }
  let rand;
  if (now === lastPush.time) {
    rand = lastPush.rand.slice();
    let i = 11;
    while (i >= 0 && rand[i] === 63) rand[i--] = 0;
    if (i >= 0) rand[i] += 1;
  } else {
    rand = Array.from(crypto.randomBytes(12), (b) => b % 64);
  }
  lastPush = { time: now, rand };
  return head + rand.map((r) => PUSH_CHARS[r]).join('');
}

// ---- queries --------------------------------------------------------------------------------

// Order of values: null, false, true, numbers, strings, objects; ties by key.
function rank(v) {
  if (v === null || v === undefined) return 0;
  if (v === false) return 1;
  if (v === true) return 2;
  if (typeof v === 'number') return 3;
  if (typeof v === 'string') return 4;
  return 5;
}

function compareKeys(a, b) {
  const ia = /^-?\d{1,10}$/.test(a) ? Number(a) : null;
  const ib = /^-?\d{1,10}$/.test(b) ? Number(b) : null;
  if (ia !== null && ib !== null) return ia - ib;
  if (ia !== null) return -1;
  if (ib !== null) return 1;
  return a < b ? -1 : a > b ? 1 : 0;
}

function compareValues(a, b) {
  const ra = rank(a);
  const rb = rank(b);
  if (ra !== rb) return ra - rb;
  if (ra === 3) return a - b;
  if (ra === 4) return a < b ? -1 : a > b ? 1 : 0;
  return 0;
}

class QueryError extends Error {}

function jsonParam(params, name) {
  const text = params.get(name);
  if (text === null) return undefined;
  try {
    return JSON.parse(text);
  } catch (e) {
    throw new QueryError(`${name} must be a valid JSON encoded value`);
  }
}

function limitParam(params, name) {
  const text = params.get(name);
  if (text === null) return undefined;
  const n = Number(text);
  if (!Number.isInteger(n) || n <= 0) throw new QueryError(`${name} must be a positive integer`);
  return n;
}

// The query of a request, or null when it has none.
function parseQuery(params, path) {
  const limitFirst = limitParam(params, 'limitToFirst');
  const limitLast = limitParam(params, 'limitToLast');
  const startAt = jsonParam(params, 'startAt');
  const endAt = jsonParam(params, 'endAt');
  const equalTo = jsonParam(params, 'equalTo');
  const orderText = params.get('orderBy');
  const hasFilter = [limitFirst, limitLast, startAt, endAt, equalTo].some((v) => v !== undefined);
  if (orderText === null) {
    if (hasFilter) throw new QueryError('orderBy must be defined when other query parameters are defined');
    return null;
  }
  let orderBy;
  try {
    orderBy = JSON.parse(orderText);
  } catch (e) {
    throw new QueryError('orderBy must be a valid JSON encoded path');
  }
  if (typeof orderBy !== 'string' || orderBy === '') {
    throw new QueryError('orderBy must be a valid JSON encoded path');
  }
  if (limitFirst !== undefined && limitLast !== undefined) {
    throw new QueryError('limitToFirst and limitToLast cannot both be set');
  }
  if (!orderBy.startsWith('$') && !indexed(path, orderBy)) {
    throw new QueryError(
      `Index not defined, add ".indexOn": "${orderBy}", for path "/${path.join('/')}", to the rules`,
    );
  }
  if (orderBy.startsWith('$') && !['$key', '$value', '$priority'].includes(orderBy)) {
    throw new QueryError('orderBy must be a valid JSON encoded path');
  }
  return { orderBy, limitFirst, limitLast, startAt, endAt, equalTo };
}

function applyQuery(value, q) {
  if (!q || !isPlainObject(value)) return value;
  const valueOf = (k) => {
    if (q.orderBy === '$key') return k;
    if (q.orderBy === '$value') return value[k];
    if (q.orderBy === '$priority') return null;
    const child = value[k];
    return isPlainObject(child) && q.orderBy in child ? child[q.orderBy] : null;
  };
  const cmp = q.orderBy === '$key' ? (a, b) => compareKeys(a, b) : (a, b) => compareValues(a, b);
  let keys = Object.keys(value).sort((a, b) => cmp(valueOf(a), valueOf(b)) || compareKeys(a, b));
  if (q.equalTo !== undefined) keys = keys.filter((k) => cmp(valueOf(k), q.equalTo) === 0);
  if (q.startAt !== undefined) keys = keys.filter((k) => cmp(valueOf(k), q.startAt) >= 0);
  if (q.endAt !== undefined) keys = keys.filter((k) => cmp(valueOf(k), q.endAt) <= 0);
  if (q.limitFirst !== undefined) keys = keys.slice(0, q.limitFirst);
  if (q.limitLast !== undefined) keys = keys.slice(Math.max(0, keys.length - q.limitLast));
  const out = {};
  for (const k of keys) out[k] = value[k];
  return Object.keys(out).length ? out : null;
}

// ---- the service ----------------------------------------------------------------------------

function denied(res, message = 'Permission denied') {
  sendJson(res, 401, { error: message });
}

function badRequest(res, message) {
  sendJson(res, 400, { error: message });
}

// The node path of a request: /rtdb/a/b.json -> ['a', 'b']; null when malformed.
function nodePath(rawPath) {
  const rest = rawPath.slice('/rtdb'.length);
  if (!rest.endsWith('.json')) return null;
  const inner = rest.slice(0, -'.json'.length);
  const segs = [];
  for (const raw of inner.split('/')) {
    if (raw === '') continue;
    let k;
    try {
      k = decodeURIComponent(raw);
    } catch (e) {
      return null;
    }
    if (!validKey(k)) return null;
    segs.push(k);
  }
  return segs.length > MAX_DEPTH ? null : segs;
}

function register(router, context) {
  const keepaliveMs = context.opts.keepaliveMs;
  let root = null;
  const streams = new Set();

  function authOf(params) {
    const token = params.get('auth');
    if (token === null || token === '') return { auth: null };
    const who = uidOf(token);
    if (who.error === 'expired') return { error: 'Auth token is expired' };
    if (who.error) return { error: 'Could not parse auth token.' };
    return { auth: { uid: who.uid, exp: who.exp } };
  }

  // Tells every stream what a write changed. `path` is where it wrote; `patch` the children a
  // PATCH wrote (their values resolved), else the write set the whole node.
  function notify(path, patch) {
    for (const s of streams) {
      const under = s.path.length <= path.length && s.path.every((k, i) => k === path[i]);
      const above = path.length < s.path.length && path.every((k, i) => k === s.path[i]);
      if (!under && !above) continue;
      if (s.query) {
        const view = applyQuery(getAt(root, s.path), s.query);
        if (JSON.stringify(view) !== JSON.stringify(s.view)) {
          s.view = view;
          s.event('put', { path: '/', data: present(view) });
        }
        continue;
      }
      if (above) {
        s.event('put', { path: '/', data: present(getAt(root, s.path)) });
        continue;
      }
      const rel = '/' + path.slice(s.path.length).join('/');
      if (patch) s.event('patch', { path: rel, data: present(patch) });
      else s.event('put', { path: rel, data: present(getAt(root, path)) });
    }
  }

  function stream(req, res, path, query, auth) {
    res.writeHead(200, {
      'Content-Type': 'text/event-stream',
      'Cache-Control': 'no-cache',
      Connection: 'keep-alive',
      'Access-Control-Allow-Origin': '*',
    });
    const s = {
      path,
      query,
      view: query ? applyQuery(getAt(root, path), query) : null,
      event(name, data) {
        res.write(`event: ${name}\ndata: ${JSON.stringify(data)}\n\n`);
      },
    };
    const keepalive = setInterval(() => s.event('keep-alive', null), keepaliveMs);
    let revoke = null;
    const close = () => {
      clearInterval(keepalive);
      if (revoke) clearTimeout(revoke);
      streams.delete(s);
    };
    if (auth) {
      const left = Math.max(0, auth.exp * 1000 - Date.now());
      revoke = setTimeout(() => {
        s.event('auth_revoked', 'credential is no longer valid');
        close();
        res.end();
      }, Math.min(left, 2 ** 31 - 1));
    }
    res.on('close', close);
    streams.add(s);
    s.event('put', { path: '/', data: present(query ? s.view : getAt(root, path)) });
  }

  router.any('/rtdb/*', (req, res, ctx) => {
    const params = ctx.searchParams;
    let method = req.method;
    const override = req.headers['x-http-method-override'];
    if (method === 'POST' && typeof override === 'string' && override) method = override.toUpperCase();

    const path = nodePath(ctx.path);
    if (!path) return badRequest(res, 'Invalid path. Paths must end in .json and hold no ".", "#", "$", "[" or "]".');
    const who = authOf(params);
    if (who.error) return denied(res, who.error);
    const auth = who.auth;
    const silent = params.get('print') === 'silent';
    const answer = (status, value) => {
      if (silent) send(res, 204, '');
      else sendJson(res, status, value);
    };

    if (method === 'GET') {
      let query;
      try {
        query = parseQuery(params, path);
      } catch (e) {
        if (e instanceof QueryError) return badRequest(res, e.message);
        throw e;
      }
      if (!granted('read', path, auth)) return denied(res);
      const accept = String(req.headers.accept || '');
      if (accept.includes('text/event-stream')) return stream(req, res, path, query, auth);
      let value = getAt(root, path);
      if (params.get('shallow') === 'true' && isPlainObject(value)) {
        value = Object.fromEntries(Object.keys(value).map((k) => [k, isPlainObject(value[k]) ? true : value[k]]));
      } else {
        value = applyQuery(value, query);
      }
      return sendJson(res, 200, present(value));
    }

    if (!['PUT', 'POST', 'PATCH', 'DELETE'].includes(method)) {
      return sendJson(res, 405, { error: 'Method not allowed' });
    }

    let body = null;
    if (method !== 'DELETE') {
      try {
        body = JSON.parse(ctx.body.toString('utf8'));
      } catch (e) {
        return badRequest(res, "Invalid data; couldn't parse JSON object, array, or value.");
      }
    }

    const now = Date.now();
    const writes = []; // [[path, resolved value]]
    try {
      if (method === 'PATCH') {
        if (!isPlainObject(body)) throw new Error('Invalid data; PATCH needs a JSON object.');
        for (const [k, v] of Object.entries(body)) {
          const rel = k.split('/').filter((x) => x !== '');
          if (rel.length === 0 || !rel.every(validKey)) throw new Error(`Invalid key: ${k}`);
          const target = [...path, ...rel];
          writes.push([target, resolve(normalise(v, target.length), now, getAt(root, target))]);
        }
      } else if (method === 'POST') {
        const child = [...path, pushId(now)];
        writes.push([child, resolve(normalise(body, child.length), now, null)]);
      } else if (method === 'PUT') {
        writes.push([path, resolve(normalise(body, path.length), now, getAt(root, path))]);
      } else {
        writes.push([path, null]);
      }
    } catch (e) {
      return badRequest(res, e.message);
    }

    for (const [target] of writes) {
      if (!granted('write', target, auth)) return denied(res);
    }
    let after = root;
    for (const [target, value] of writes) after = setAt(after, target, value);
    for (const [target] of writes) {
      if (!validWrite(after, target, now)) return denied(res);
    }
    root = after;

    if (method === 'PATCH') {
      const patch = {};
      for (const [target, value] of writes) patch[target.slice(path.length).join('/')] = value;
      notify(path, patch);
      return answer(200, present(patch));
    }
    notify(writes[0][0], null);
    if (method === 'POST') return answer(200, { name: writes[0][0][writes[0][0].length - 1] });
    return answer(200, method === 'DELETE' ? null : present(writes[0][1]));
  });
}

module.exports = { name: 'rtdb', register };
