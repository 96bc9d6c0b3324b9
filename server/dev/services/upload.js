// The game's upload server, in front of the S3-compatible store: /upload/rawUpload (the file's
// bytes with X-File-Name, X-Bucket, X-Path), /upload/upload (multipart form: file, bucket, path)
// and /upload/uploadBySignedUrl (JSON {filename, bucket, path} -> a short-lived pre-signed PUT
// address scoped to that one key). The store's credentials live here only, read from the JSON
// file named by VENDRIX_DEV_UPLOAD_CONFIG: {storeUrl, region, bucket, accessKeyId,
// secretAccessKey, authorization, publicBase, maxBytes?, signedUrlSeconds?}.
//
// Every request must carry the configured Authorization value (compared in constant time: 401
// otherwise). Only the configured bucket is taken (403), and only keys under "vendrix/" made of
// plain segments: letters, digits, "_" and "-" for folders, a file name that may add dots but
// never "..", starts with none and holds no "/" (400). Then the picture kinds: a profile picture
// "vendrix/profileImage/<uid>" only for the account whose ID token comes in X-Id-Token (403
// otherwise; the account service runs in this process), a share picture only under its kind's
// folder with a time-stamped name "YYYY_MM_DD_hh_mm_ss_NNNN.jpg|jpeg|png" (403 otherwise) and only
// as a new key (409 when it exists); other folders are refused (403). The raw and multipart
// routes take only PNG or JPEG bytes (415), stored as application/octet-stream; the pre-signed
// address binds that content type too, so nothing lands there that a browser would run. A body
// over maxBytes is refused (413). Success is 200 {"success": true, "url": public address}; the
// pre-signed route adds uploadUrl.
'use strict';

const crypto = require('node:crypto');
const fs = require('node:fs');
const http = require('node:http');
const { sendJson } = require('../router');
const sigv4 = require('../sigv4');
const { uidOf } = require('./auth');

const STORE_TIMEOUT_MS = 10000;
const CONTENT_TYPE = 'application/octet-stream';
const PROFILE_FOLDER = 'vendrix/profileImage/';
const SHARE_FOLDERS = ['defeatFriend', 'pageComplete', 'bookComplete', 'revealSecret', 'triviaShare'].map(
  (k) => `vendrix/${k}/`,
);
const SHARE_NAME = /^\d{4}_\d{2}_\d{2}_\d{2}_\d{2}_\d{2}_\d{4}\.(?:jpg|jpeg|png)$/;

function loadConfig() {
  const file = process.env.VENDRIX_DEV_UPLOAD_CONFIG;
  if (!file) return null;
  const c = JSON.parse(fs.readFileSync(file, 'utf8'));
  for (const k of ['storeUrl', 'region', 'bucket', 'accessKeyId', 'secretAccessKey', 'authorization', 'publicBase']) {
    if (typeof c[k] !== 'string' || !c[k]) throw new Error(`upload config lacks ${k}`);
  }
  return { maxBytes: 4 * 1024 * 1024, signedUrlSeconds: 300, ...c };
}

function sameSecret(given, expected) {
  const a = crypto.createHash('sha256').update(String(given || '')).digest();
  const b = crypto.createHash('sha256').update(expected).digest();
  return crypto.timingSafeEqual(a, b);
}

// The object key of folder + name, or an error text.
function keyOf(folder, name) {
  if (typeof folder !== 'string' || typeof name !== 'string') return { error: 'path and file name required' };
  if (folder.includes('..') || name.includes('..')) return { error: 'path holds ".."' };
  if (folder !== '' && !folder.endsWith('/')) folder += '/';
  const segments = folder.split('/').slice(0, -1);
  if (segments[0] !== 'vendrix' || !segments.every((s) => /^[A-Za-z0-9_-]{1,64}$/.test(s))) {
    return { error: 'path not allowed' };
  }
  if (!/^[A-Za-z0-9_-][A-Za-z0-9._-]{0,127}$/.test(name)) return { error: 'file name not allowed' };
  return { key: folder + name };
}

// A multipart/form-data body as {name: {value: Buffer, filename}}; null when it does not parse.
function parseMultipart(body, contentType) {
  const m = /boundary=(?:"([^"]+)"|([^;]+))/i.exec(contentType || '');
  if (!m) return null;
  const delimiter = Buffer.from('--' + (m[1] || m[2]).trim());
  const parts = {};
  let at = body.indexOf(delimiter);
  if (at < 0) return null;
  for (;;) {
    at += delimiter.length;
    if (body.slice(at, at + 2).toString() === '--') return parts;
    if (body.slice(at, at + 2).toString() !== '\r\n') return null;
    at += 2;
    const headEnd = body.indexOf('\r\n\r\n', at);
    if (headEnd < 0) return null;
    const head = body.slice(at, headEnd).toString('utf8');
    const next = body.indexOf(Buffer.concat([Buffer.from('\r\n'), delimiter]), headEnd + 4);
    if (next < 0) return null;
    const name = /name="([^"]*)"/i.exec(head);
    const filename = /filename="([^"]*)"/i.exec(head);
    if (name) parts[name[1]] = { value: body.slice(headEnd + 4, next), filename: filename ? filename[1] : null };
    at = next + 2;
  }
}

// PNG or JPEG, by the first bytes.
function isPicture(bytes) {
  const png = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  return (
    (bytes.length > png.length && bytes.subarray(0, png.length).equals(png)) ||
    (bytes.length > 3 && bytes[0] === 0xff && bytes[1] === 0xd8 && bytes[2] === 0xff)
  );
}

// One signed request to the store for key: PUT (with the bytes) or HEAD.
function toStore(cfg, method, key, bytes, extra = {}) {
  const url = new URL(cfg.storeUrl);
  const path = `/${cfg.bucket}/${sigv4.uriEncode(key, true)}`;
  const stamp = sigv4.amzDate(new Date());
  const body = bytes || Buffer.alloc(0);
  const headers = {
    host: url.host,
    'x-amz-content-sha256': sigv4.sha256Hex(body),
    'x-amz-date': stamp,
    ...extra,
  };
  if (method === 'PUT') {
    headers['content-type'] = CONTENT_TYPE;
    headers['x-amz-acl'] = 'public-read';
  }
  headers.authorization = sigv4.authorization(
    { method, path, headers: { ...headers }, payloadHash: headers['x-amz-content-sha256'] },
    cfg,
    stamp,
  );
  const sent = method === 'PUT' ? { ...headers, 'content-length': body.length } : headers;
  return new Promise((resolve) => {
    const req = http.request(
      { host: url.hostname, port: url.port, method, path, headers: sent },
      (res) => {
        const chunks = [];
        res.on('data', (c) => chunks.push(c));
        res.on('end', () => resolve({ status: res.statusCode, body: Buffer.concat(chunks).toString('utf8') }));
      },
    );
    req.setTimeout(STORE_TIMEOUT_MS, () => req.destroy(new Error('store timed out')));
    req.on('error', (e) => resolve({ status: 0, body: String(e.message) }));
    req.end(method === 'PUT' ? body : undefined);
  });
}

function register(router) {
  let cfg = null;
  let reported = null;
  // Read at the first request that finds it, so the server may start before the store is set up.
  const config = () => {
    if (cfg) return cfg;
    try {
      cfg = loadConfig();
    } catch (e) {
      if (reported !== e.message) process.stderr.write(`upload: ${e.message}\n`);
      reported = e.message;
    }
    return cfg;
  };

  // Which pictures may be stored at key: {status, error} for a refusal, {share} otherwise.
  const kindCheck = async (req, key, folder, name) => {
    if (folder === PROFILE_FOLDER) {
      const who = uidOf(req.headers['x-id-token']);
      if (who.error || who.uid !== name) {
        return { status: 403, error: 'a profile picture is stored only for the signed-in player' };
      }
      return { share: false };
    }
    if (!SHARE_FOLDERS.includes(folder)) return { status: 403, error: 'folder not allowed' };
    if (!SHARE_NAME.test(name)) return { status: 403, error: 'file name not allowed for this kind' };
    const head = await toStore(cfg, 'HEAD', key);
    if (head.status === 200) return { status: 409, error: 'the file exists' };
    if (head.status !== 404) {
      process.stderr.write(`upload: store answered ${head.status} to a look-up of ${key}\n`);
      return { status: 502, error: 'the store did not answer' };
    }
    return { share: true };
  };

  // Authorization, bucket, key and kind checks shared by the three routes; {key, share} or null
  // (answered).
  const admit = async (req, res, bucket, folder, name) => {
    if (!config()) {
      sendJson(res, 503, { success: false, error: 'upload server not configured' });
      return null;
    }
    if (!sameSecret(req.headers.authorization, cfg.authorization)) {
      sendJson(res, 401, { success: false, error: 'unauthorized' });
      return null;
    }
    if (bucket !== cfg.bucket) {
      sendJson(res, 403, { success: false, error: 'bucket not allowed' });
      return null;
    }
    const k = keyOf(folder, name);
    if (k.error) {
      sendJson(res, 400, { success: false, error: k.error });
      return null;
    }
    const normalFolder = folder.endsWith('/') ? folder : `${folder}/`;
    const kind = await kindCheck(req, k.key, normalFolder, name);
    if (kind.error) {
      sendJson(res, kind.status, { success: false, error: kind.error });
      return null;
    }
    return { key: k.key, share: kind.share };
  };

  const store = async (res, { key, share }, bytes) => {
    if (bytes.length > cfg.maxBytes) {
      sendJson(res, 413, { success: false, error: 'file too large' });
      return;
    }
    if (!isPicture(bytes)) {
      sendJson(res, 415, { success: false, error: 'only PNG or JPEG pictures are stored' });
      return;
    }
    // A share picture never replaces one that is there, also when two uploads race.
    const r = await toStore(cfg, 'PUT', key, bytes, share ? { 'if-none-match': '*' } : {});
    if (r.status === 412) {
      sendJson(res, 409, { success: false, error: 'the file exists' });
      return;
    }
    if (r.status !== 200) {
      process.stderr.write(`upload: store answered ${r.status} for ${key}\n`);
      sendJson(res, 502, { success: false, error: 'store refused the file' });
      return;
    }
    sendJson(res, 200, { success: true, url: cfg.publicBase + key });
  };

  router.post('/upload/rawUpload', async (req, res, ctx) => {
    const target = await admit(req, res, req.headers['x-bucket'], req.headers['x-path'] || '', req.headers['x-file-name']);
    if (target) await store(res, target, ctx.body);
  });

  router.post('/upload/upload', async (req, res, ctx) => {
    const parts = parseMultipart(ctx.body, req.headers['content-type']);
    if (!parts || !parts.file) {
      sendJson(res, 400, { success: false, error: 'malformed form' });
      return;
    }
    const text = (n) => (parts[n] ? parts[n].value.toString('utf8') : undefined);
    const target = await admit(req, res, text('bucket'), text('path') || '', parts.file.filename);
    if (target) await store(res, target, parts.file.value);
  });

  router.post('/upload/uploadBySignedUrl', async (req, res, ctx) => {
    let body;
    try {
      body = ctx.json();
    } catch (e) {
      sendJson(res, 400, { success: false, error: 'malformed JSON' });
      return;
    }
    if (!body || typeof body !== 'object') body = {};
    const target = await admit(req, res, body.bucket, body.path || '', body.filename);
    if (!target) return;
    const { key } = target;
    const url = new URL(cfg.storeUrl);
    const path = `/${cfg.bucket}/${sigv4.uriEncode(key, true)}`;
    const query = sigv4.presignQuery(
      {
        method: 'PUT',
        host: url.host,
        path,
        extraHeaders: { 'content-type': CONTENT_TYPE, 'x-amz-acl': 'public-read' },
      },
      cfg,
      sigv4.amzDate(new Date()),
      cfg.signedUrlSeconds,
    );
    sendJson(res, 200, { success: true, uploadUrl: `${url.origin}${path}?${query}`, url: cfg.publicBase + key });
  });
}

module.exports = { name: 'upload', register, keyOf, parseMultipart };
