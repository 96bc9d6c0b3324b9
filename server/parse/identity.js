// Who calls: a signed-in player sends the ID token of the account service in the header
// X-Id-Token with every request. The token is resolved by asking the account service
// (accounts:lookup), and the answer is kept until the token expires, so a player's requests
// cost one look-up per token. A request without the header comes from nobody in particular.
'use strict';

const settings = require('./settings');

const HEADER = 'x-id-token';
const MAX_TOKEN_CHARS = 4096;
// A token that names no expiry is kept this long at most.
const DEFAULT_KEEP_MS = 5 * 60 * 1000;

const cache = new Map(); // token -> {uid, untilMs}

function invalid() {
  return new Parse.Error(Parse.Error.INVALID_SESSION_TOKEN, 'ID token not valid');
}

// The expiry a JWT's payload names, in ms; null when it names none.
function expiryOf(token) {
  const parts = token.split('.');
  if (parts.length !== 3) return null;
  try {
    const claims = JSON.parse(Buffer.from(parts[1], 'base64url').toString('utf8'));
    return claims && typeof claims.exp === 'number' && Number.isFinite(claims.exp)
      ? claims.exp * 1000
      : null;
  } catch (e) {
    return null;
  }
}

function remember(token, uid) {
  const now = Date.now();
  const untilMs = Math.min(expiryOf(token) ?? now + DEFAULT_KEEP_MS, now + 3600 * 1000);
  if (untilMs <= now) return;
  if (cache.size >= settings.accounts.cacheEntries) {
    for (const [t, e] of cache) if (e.untilMs <= now) cache.delete(t);
    // Still full: the oldest entries go first (a Map keeps insertion order).
    for (const t of cache.keys()) {
      if (cache.size < settings.accounts.cacheEntries) break;
      cache.delete(t);
    }
  }
  cache.set(token, { uid, untilMs });
}

async function lookup(token) {
  const base = settings.accounts.url;
  if (!base) throw invalid();
  const url = new URL(`${base.replace(/\/+$/, '')}/v1/accounts:lookup`);
  if (settings.accounts.apiKey) url.searchParams.set('key', settings.accounts.apiKey);
  let res;
  try {
    res = await fetch(url, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ idToken: token }),
      signal: AbortSignal.timeout(settings.accounts.timeoutMs),
    });
  } catch (e) {
    throw new Parse.Error(Parse.Error.CONNECTION_FAILED, 'the account service did not answer');
  }
  if (res.status === 400 || res.status === 401 || res.status === 403) throw invalid();
  if (res.status !== 200) {
    throw new Parse.Error(Parse.Error.CONNECTION_FAILED, 'the account service failed');
  }
  let body;
  try {
    body = await res.json();
  } catch (e) {
    throw new Parse.Error(Parse.Error.CONNECTION_FAILED, 'the account service answered no JSON');
  }
  const user = body && Array.isArray(body.users) && body.users.length === 1 ? body.users[0] : null;
  const uid = user && typeof user.localId === 'string' && user.localId !== '' ? user.localId : null;
  if (!uid) throw invalid();
  return uid;
}

// The account id of the request's caller; null when the request carries no token. A token that
// does not resolve is error 209, so the client can fetch a new one and try once more.
async function callerOf(req) {
  const headers = (req && req.headers) || {};
  const token = headers[HEADER];
  if (token === undefined || token === '') return null;
  if (typeof token !== 'string' || token.length > MAX_TOKEN_CHARS) throw invalid();
  const hit = cache.get(token);
  if (hit) {
    if (hit.untilMs > Date.now()) return hit.uid;
    cache.delete(token);
  }
  const uid = await lookup(token);
  remember(token, uid);
  return uid;
}

// The caller, who must be signed in.
async function requireCaller(req) {
  const uid = await callerOf(req);
  if (!uid) throw new Parse.Error(Parse.Error.OPERATION_FORBIDDEN, 'sign-in required');
  return uid;
}

module.exports = { HEADER, callerOf, requireCaller };
