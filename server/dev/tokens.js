// Signed tokens shared by the account service (which issues them) and the realtime database
// (which checks them): JSON Web Tokens signed with HMAC-SHA256 under a key made when the process
// starts, so a token never outlives the server that made it. `exp` is in seconds and may carry a
// fraction, so lifetimes below a second work.
'use strict';

const crypto = require('node:crypto');

const key = crypto.randomBytes(32);

function b64url(buf) {
  return Buffer.from(buf).toString('base64url');
}

function sign(claims) {
  const header = b64url(JSON.stringify({ alg: 'HS256', typ: 'JWT', kid: 'dev' }));
  const payload = b64url(JSON.stringify(claims));
  const mac = crypto.createHmac('sha256', key).update(`${header}.${payload}`).digest();
  return `${header}.${payload}.${b64url(mac)}`;
}

// {claims} for a well-signed token that has not expired, else {error}: "malformed", "signature"
// or "expired".
function verify(token, now = Date.now()) {
  if (typeof token !== 'string') return { error: 'malformed' };
  const parts = token.split('.');
  if (parts.length !== 3) return { error: 'malformed' };
  const [header, payload, mac] = parts;
  const want = crypto.createHmac('sha256', key).update(`${header}.${payload}`).digest();
  let got;
  try {
    got = Buffer.from(mac, 'base64url');
  } catch (e) {
    return { error: 'malformed' };
  }
  if (got.length !== want.length || !crypto.timingSafeEqual(got, want)) return { error: 'signature' };
  let claims;
  try {
    claims = JSON.parse(Buffer.from(payload, 'base64url').toString('utf8'));
  } catch (e) {
    return { error: 'malformed' };
  }
  if (!claims || typeof claims !== 'object' || typeof claims.exp !== 'number') {
    return { error: 'malformed' };
  }
  if (now / 1000 >= claims.exp) return { error: 'expired', claims };
  return { claims };
}

module.exports = { sign, verify };
