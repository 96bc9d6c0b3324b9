// The name-moderation service of the game: it takes the game's yes-or-no question in the form of
// the public AI messages API and answers in that API's messages form, so the game holds no AI key.
//
//   POST   /moderation/v1/messages   {"model", "max_tokens", "temperature"?, "messages": [one
//                                    {"role": "user", "content": text}]}
//   POST   /moderation/script        {"answers": [...]}: the next answers, in order (see below)
//   DELETE /moderation/script        forgets the scripted answers and the call windows
//   GET    /moderation/stats         {"calls", "answered", "refused", "limited", "forwarded",
//                                     "upstreamFailures"}
//
// Only that shape is taken: a model of the settings' list, max_tokens a whole number 1 to 4,
// temperature (when given) a number 0 to 1, exactly one user message whose text is at most 300
// characters, and no other member; anything else is 400. Each client address may call
// maxCalls times per windowMs (429 past that). The settings come from the JSON file named by
// VENDRIX_DEV_MODERATION_CONFIG, read again whenever it changes: {"models": [...], "maxCalls",
// "windowMs", "upstream"?: {"url", "apiKey"}}. Without an upstream the service judges by
// itself: "Y" when the quoted name holds a word of the game's own word list
// (assets/texts/moderation_words.json), else "N". With an upstream the question goes there with
// the key and the version header added here; an upstream failure is logged (status only, never
// the key) and answered 502.
//
// Scripted answers (each used once, before the judge or the upstream): {"text": "Y"} a reply
// with that text; {"status": 401|429|500} an error in the API's error form; {"silence": true}
// no answer at all (the client's time-out ends it); {"empty": true} a reply whose content is
// empty. "delayMs" (up to 10000) on a text or status answer sends it that much later.
'use strict';

const crypto = require('node:crypto');
const fs = require('node:fs');
const http = require('node:http');
const https = require('node:https');
const path = require('node:path');
const { sendJson } = require('../router');

const VERSION = '2023-06-01';
const MAX_TEXT = 300;
const UPSTREAM_TIMEOUT_MS = 10000;
const DEFAULTS = { models: ['claude-3-haiku-20240307'], maxCalls: 60, windowMs: 60000 };
const WORDS_FILE = path.join(__dirname, '..', '..', '..', 'assets', 'texts', 'moderation_words.json');
const ERROR_TYPES = { 400: 'invalid_request_error', 401: 'authentication_error', 429: 'rate_limit_error',
  500: 'api_error', 502: 'api_error' };

function apiError(res, status, message) {
  sendJson(res, status, { type: 'error', error: { type: ERROR_TYPES[status] || 'api_error', message } });
}

// The settings, read again when the file's time or size changes; defaults without a file.
function settingsReader() {
  let stamp = null;
  let value = { ...DEFAULTS };
  return () => {
    const file = process.env.VENDRIX_DEV_MODERATION_CONFIG;
    if (!file) return value;
    let st;
    try {
      st = fs.statSync(file);
    } catch (e) {
      return value;
    }
    const now = `${st.mtimeMs}:${st.size}`;
    if (now === stamp) return value;
    stamp = now;
    try {
      const c = JSON.parse(fs.readFileSync(file, 'utf8'));
      const upstream = c.upstream && typeof c.upstream.url === 'string' && typeof c.upstream.apiKey === 'string' &&
        c.upstream.url && c.upstream.apiKey ? { url: c.upstream.url, apiKey: c.upstream.apiKey } : null;
      value = {
        models: Array.isArray(c.models) && c.models.length ? c.models.filter((m) => typeof m === 'string')
          : DEFAULTS.models,
        maxCalls: Number.isInteger(c.maxCalls) && c.maxCalls > 0 ? c.maxCalls : DEFAULTS.maxCalls,
        windowMs: Number.isFinite(c.windowMs) && c.windowMs > 0 ? c.windowMs : DEFAULTS.windowMs,
        upstream,
      };
    } catch (e) {
      process.stderr.write(`moderation: cannot read ${file}: ${e.message}\n`);
    }
    return value;
  };
}

// The game's own word list, lower-cased; empty when the file is missing.
function ownWords() {
  try {
    const w = JSON.parse(fs.readFileSync(WORDS_FILE, 'utf8'));
    return [...(w.strict || []), ...(w.standAlone || [])].filter((s) => typeof s === 'string' && s)
      .map((s) => s.toLowerCase());
  } catch (e) {
    return [];
  }
}

// The request's problem, or null when it has the one accepted shape.
function shapeError(body, models) {
  if (!body || typeof body !== 'object' || Array.isArray(body)) return 'body must be a JSON object';
  const allowed = new Set(['model', 'max_tokens', 'temperature', 'messages']);
  const extra = Object.keys(body).filter((k) => !allowed.has(k));
  if (extra.length) return `unexpected member ${extra[0]}`;
  if (!models.includes(body.model)) return 'model not available';
  if (!Number.isInteger(body.max_tokens) || body.max_tokens < 1 || body.max_tokens > 4) {
    return 'max_tokens must be 1 to 4';
  }
  if (body.temperature !== undefined &&
      (typeof body.temperature !== 'number' || body.temperature < 0 || body.temperature > 1)) {
    return 'temperature must be 0 to 1';
  }
  const m = body.messages;
  if (!Array.isArray(m) || m.length !== 1) return 'exactly one message';
  const msg = m[0];
  if (!msg || typeof msg !== 'object' || Array.isArray(msg)) return 'message must be an object';
  if (Object.keys(msg).some((k) => k !== 'role' && k !== 'content')) return 'unexpected message member';
  if (msg.role !== 'user') return 'the message must be the user\'s';
  if (typeof msg.content !== 'string') return 'content must be a text';
  if ([...msg.content].length > MAX_TEXT) return `content longer than ${MAX_TEXT} characters`;
  return null;
}

function messageReply(model, text, inputChars) {
  return {
    id: 'msg_' + crypto.randomBytes(12).toString('hex'),
    type: 'message',
    role: 'assistant',
    model,
    content: text === null ? [] : [{ type: 'text', text }],
    stop_reason: 'end_turn',
    stop_sequence: null,
    usage: { input_tokens: Math.ceil(inputChars / 4), output_tokens: text === null ? 0 : 1 },
  };
}

// The name between the first and the last single quote of the question (all of it when none).
function quotedName(content) {
  const a = content.indexOf("'");
  const b = content.lastIndexOf("'");
  return (a >= 0 && b > a ? content.slice(a + 1, b) : content).toLowerCase();
}

function register(router) {
  const settings = settingsReader();
  let script = [];
  let windows = new Map(); // client address -> call times in the window
  const stats = { calls: 0, answered: 0, refused: 0, limited: 0, forwarded: 0, upstreamFailures: 0 };
  const silent = new Set();

  router.post('/moderation/script', (req, res, ctx) => {
    let v;
    try {
      v = ctx.json();
    } catch (e) {
      return sendJson(res, 400, { error: 'body is not JSON' });
    }
    if (!v || !Array.isArray(v.answers)) return sendJson(res, 400, { error: 'answers must be a list' });
    script.push(...v.answers);
    sendJson(res, 200, { answers: script.length });
  });

  router.add('DELETE', '/moderation/script', (req, res) => {
    script = [];
    windows = new Map();
    for (const s of silent) s.destroy();
    silent.clear();
    sendJson(res, 200, { answers: 0 });
  });

  router.get('/moderation/stats', (req, res) => sendJson(res, 200, stats));

  // True when this address may call once more now.
  function admit(address, s) {
    const now = Date.now();
    const times = (windows.get(address) || []).filter((t) => now - t < s.windowMs);
    const ok = times.length < s.maxCalls;
    if (ok) times.push(now);
    windows.set(address, times);
    return ok;
  }

  function forward(res, s, body) {
    let url;
    try {
      url = new URL(s.upstream.url);
    } catch (e) {
      stats.upstreamFailures++;
      process.stderr.write('moderation: upstream address is not valid\n');
      return apiError(res, 502, 'moderation upstream unavailable');
    }
    const payload = Buffer.from(JSON.stringify(body));
    const lib = url.protocol === 'https:' ? https : http;
    stats.forwarded++;
    let done = false;
    const fail = (why) => {
      if (done) return;
      done = true;
      stats.upstreamFailures++;
      process.stderr.write(`moderation: upstream failed: ${why}\n`);
      apiError(res, 502, 'moderation upstream unavailable');
    };
    const up = lib.request({
      protocol: url.protocol, hostname: url.hostname, port: url.port, method: 'POST',
      path: url.pathname + url.search, timeout: UPSTREAM_TIMEOUT_MS,
      headers: { 'content-type': 'application/json', 'content-length': String(payload.length),
        'x-api-key': s.upstream.apiKey, 'anthropic-version': VERSION },
    }, (answer) => {
      const chunks = [];
      answer.on('data', (c) => chunks.push(c));
      answer.on('end', () => {
        if (done) return;
        const text = Buffer.concat(chunks).toString('utf8');
        if (answer.statusCode !== 200) return fail(`status ${answer.statusCode}`);
        let reply;
        try {
          reply = JSON.parse(text);
        } catch (e) {
          return fail('answer is not JSON');
        }
        done = true;
        stats.answered++;
        sendJson(res, 200, reply);
      });
    });
    up.on('timeout', () => up.destroy(new Error('time-out')));
    up.on('error', (e) => fail(e.message === 'time-out' ? 'time-out' : 'no connection'));
    up.end(payload);
  }

  router.post('/moderation/v1/messages', (req, res, ctx) => {
    stats.calls++;
    const s = settings();
    if (!admit(req.socket.remoteAddress || '', s)) {
      stats.limited++;
      return apiError(res, 429, 'too many moderation calls; try later');
    }
    let body;
    try {
      body = JSON.parse(ctx.body.toString('utf8'));
    } catch (e) {
      body = undefined;
    }
    const problem = shapeError(body, s.models);
    if (problem) {
      stats.refused++;
      return apiError(res, 400, problem);
    }
    const content = body.messages[0].content;
    const next = script.shift();
    if (next) {
      if (next.silence) {
        silent.add(req.socket);
        req.socket.on('close', () => silent.delete(req.socket));
        return;
      }
      const answer = () => {
        if (next.status) return apiError(res, Number(next.status), 'scripted failure');
        stats.answered++;
        return sendJson(res, 200, messageReply(body.model, next.empty ? null : String(next.text ?? ''),
          content.length));
      };
      const delay = Number(next.delayMs);
      if (delay > 0 && delay <= 10000) return setTimeout(answer, delay);
      return answer();
    }
    if (s.upstream) return forward(res, s, body);
    const name = quotedName(content).replace(/\s+/g, '');
    const bad = ownWords().some((w) => name.includes(w.replace(/\s+/g, '')));
    stats.answered++;
    sendJson(res, 200, messageReply(body.model, bad ? 'Y' : 'N', content.length));
  });
}

module.exports = { name: 'moderation', register };
