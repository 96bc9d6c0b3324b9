// The account service: local accounts made from a sign-in with a provider (Google, Apple,
// Facebook), and the signed ID tokens the realtime database checks. The wire form follows the
// public identity-toolkit REST API:
//
//   POST /auth/v1/accounts:signInWithIdp {postBody: "id_token=C&providerId=google.com", ...}
//        -> {localId, idToken, refreshToken, expiresIn, providerId, federatedId, email, ...}
//   POST /auth/v1/token  grant_type=refresh_token&refresh_token=R  (form or JSON)
//        -> {id_token, refresh_token, expires_in, user_id, token_type, access_token}
//   POST /auth/v1/accounts:lookup {idToken} -> {users: [{localId, email, displayName, ...}]}
//   POST /auth/v1/accounts:update {idToken, displayName?, photoUrl?, deleteAttribute?,
//        returnSecureToken?} -> {localId, email, displayName, photoUrl, providerUserInfo, ...}
//        (the account's own profile; deleteAttribute lists "DISPLAY_NAME" and "PHOTO_URL")
//
// No provider can be reached offline, so the providers' own sign-in stands here too:
//   POST /auth/provider/<google.com|apple.com|facebook.com>/signin {subject, email?, name?, photoUrl?}
//        -> {credential}
// The credential is signed by this server and lives ten minutes; signInWithIdp accepts only
// credentials it signed, for the provider named. The same provider subject always maps to the same
// account id. Errors answer {"error": {"code": 400, "message": "REASON"}}.
'use strict';

const crypto = require('node:crypto');
const { sendJson } = require('../router');
const tokens = require('../tokens');

const PROVIDERS = ['google.com', 'apple.com', 'facebook.com'];
const CREDENTIAL_MS = 10 * 60 * 1000;
const ISSUER = 'vendrix-dev-auth';

function error(res, status, message) {
  sendJson(res, status, { error: { code: status, message, errors: [{ message, reason: 'invalid' }] } });
}

// A JSON object body, or a form body (the token endpoint takes either).
function readBody(ctx) {
  const text = ctx.body.toString('utf8');
  try {
    const v = JSON.parse(text);
    if (v && typeof v === 'object' && !Array.isArray(v)) return v;
  } catch (e) {
    if (/^[\w.%+-]+=/.test(text)) return Object.fromEntries(new URLSearchParams(text));
  }
  return null;
}

// Account ids look like the service's: 28 letters and digits, derived from provider and subject.
function accountId(provider, subject) {
  const digest = crypto.createHash('sha256').update(`${provider}\n${subject}`).digest();
  const alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789';
  let id = '';
  for (let i = 0; i < 28; ++i) id += alphabet[digest[i] % alphabet.length];
  return id;
}

function shortText(v, max) {
  return typeof v === 'string' && v.length > 0 && v.length <= max ? v : undefined;
}

function register(router, context) {
  const lifetimeMs = context.opts.tokenLifetimeMs;
  const accounts = new Map(); // localId -> account
  const refreshTokens = new Map(); // refresh token -> localId

  const expiresIn = () => String(Math.max(1, Math.round(lifetimeMs / 1000)));

  function idToken(account) {
    const now = Date.now();
    return tokens.sign({
      iss: ISSUER,
      aud: 'vendrix',
      sub: account.localId,
      user_id: account.localId,
      auth_time: Math.floor(account.signedInAt / 1000),
      iat: Math.floor(now / 1000),
      exp: (now + lifetimeMs) / 1000,
      email: account.email,
      name: account.displayName,
      picture: account.photoUrl,
      firebase: { sign_in_provider: account.providerId, identities: { [account.providerId]: [account.subject] } },
    });
  }

  function newRefreshToken(localId) {
    const t = crypto.randomBytes(32).toString('hex');
    refreshTokens.set(t, localId);
    return t;
  }

  router.post('/auth/provider/:provider/signin', (req, res, ctx) => {
    const provider = ctx.params.provider;
    if (!PROVIDERS.includes(provider)) return error(res, 400, 'INVALID_PROVIDER_ID');
    const body = readBody(ctx);
    const subject = body && shortText(body.subject, 128);
    if (!subject) return error(res, 400, 'MISSING_SUBJECT');
    const now = Date.now();
    const credential = tokens.sign({
      iss: `${ISSUER}/provider`,
      provider,
      sub: subject,
      email: shortText(body.email, 320),
      name: shortText(body.name, 256),
      picture: shortText(body.photoUrl, 2048),
      iat: Math.floor(now / 1000),
      exp: (now + CREDENTIAL_MS) / 1000,
    });
    sendJson(res, 200, { credential });
  });

  router.post('/auth/v1/accounts:signInWithIdp', (req, res, ctx) => {
    const body = readBody(ctx);
    if (!body || typeof body.postBody !== 'string') return error(res, 400, 'MISSING_REQUEST_URI');
    const post = new URLSearchParams(body.postBody);
    const providerId = post.get('providerId');
    if (!PROVIDERS.includes(providerId)) return error(res, 400, 'INVALID_PROVIDER_ID');
    const credential = post.get('id_token') || post.get('access_token');
    const checked = tokens.verify(credential);
    const claims = checked.claims;
    if (checked.error || claims.iss !== `${ISSUER}/provider` || claims.provider !== providerId) {
      return error(res, 400, 'INVALID_IDP_RESPONSE');
    }
    const localId = accountId(providerId, claims.sub);
    const isNewUser = !accounts.has(localId);
    const account = accounts.get(localId) || { localId, providerId, subject: claims.sub };
    account.email = claims.email || account.email;
    account.displayName = claims.name || account.displayName;
    account.photoUrl = claims.picture || account.photoUrl;
    account.signedInAt = Date.now();
    accounts.set(localId, account);
    sendJson(res, 200, {
      kind: 'identitytoolkit#VerifyAssertionResponse',
      localId,
      providerId,
      federatedId: `${providerId}/${claims.sub}`,
      email: account.email,
      displayName: account.displayName,
      photoUrl: account.photoUrl,
      isNewUser,
      idToken: idToken(account),
      refreshToken: newRefreshToken(localId),
      expiresIn: expiresIn(),
    });
  });

  router.post('/auth/v1/token', (req, res, ctx) => {
    const body = readBody(ctx);
    if (!body || body.grant_type !== 'refresh_token') return error(res, 400, 'INVALID_GRANT_TYPE');
    const localId = refreshTokens.get(body.refresh_token);
    const account = localId && accounts.get(localId);
    if (!account) return error(res, 400, 'INVALID_REFRESH_TOKEN');
    const token = idToken(account);
    sendJson(res, 200, {
      access_token: token,
      expires_in: expiresIn(),
      token_type: 'Bearer',
      refresh_token: body.refresh_token,
      id_token: token,
      user_id: localId,
    });
  });

  // The account an ID token of this service names, or null.
  function accountOf(token) {
    const checked = tokens.verify(token);
    return (!checked.error && checked.claims.iss === ISSUER && accounts.get(checked.claims.sub)) || null;
  }

  function profileOf(account) {
    return {
      localId: account.localId,
      email: account.email,
      displayName: account.displayName,
      photoUrl: account.photoUrl,
      providerUserInfo: [{ providerId: account.providerId, federatedId: account.subject }],
    };
  }

  router.post('/auth/v1/accounts:lookup', (req, res, ctx) => {
    const body = readBody(ctx);
    const account = accountOf(body && body.idToken);
    if (!account) return error(res, 400, 'INVALID_ID_TOKEN');
    sendJson(res, 200, { users: [profileOf(account)] });
  });

  // A signed-in account changes its own display name or photo address; nothing else here.
  router.post('/auth/v1/accounts:update', (req, res, ctx) => {
    const body = readBody(ctx);
    const account = accountOf(body && body.idToken);
    if (!account) return error(res, 400, 'INVALID_ID_TOKEN');
    const remove = body.deleteAttribute === undefined ? [] : body.deleteAttribute;
    if (!Array.isArray(remove) || !remove.every((a) => a === 'DISPLAY_NAME' || a === 'PHOTO_URL')) {
      return error(res, 400, 'INVALID_DELETE_ATTRIBUTE');
    }
    const fields = [['displayName', 256], ['photoUrl', 2048]];
    for (const [key, max] of fields) {
      if (body[key] !== undefined && !shortText(body[key], max)) return error(res, 400, 'INVALID_' + key.toUpperCase());
    }
    for (const [key] of fields) if (body[key] !== undefined) account[key] = body[key];
    if (remove.includes('DISPLAY_NAME')) delete account.displayName;
    if (remove.includes('PHOTO_URL')) delete account.photoUrl;
    const answer = { kind: 'identitytoolkit#SetAccountInfoResponse', ...profileOf(account) };
    if (body.returnSecureToken === true) {
      Object.assign(answer, { idToken: idToken(account), refreshToken: newRefreshToken(account.localId), expiresIn: expiresIn() });
    }
    sendJson(res, 200, answer);
  });
}

// The account an ID token of this service names, or null (for the realtime database).
function uidOf(token) {
  const checked = tokens.verify(token);
  if (checked.error || checked.claims.iss !== ISSUER) return { error: checked.error || 'issuer' };
  return { uid: checked.claims.sub, exp: checked.claims.exp };
}

module.exports = { name: 'auth', register, uidOf };
