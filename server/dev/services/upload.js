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
// never "..", starts with none and holds no "/" (400). A body over maxBytes is refused (413).
// Success is 200 {"success": true, "url": public address}; the pre-signed route adds uploadUrl.
'use strict';

const crypto = require('node:crypto');
const fs = require('node:fs');
const http = require('node:http');
const { sendJson } = require('../router');
const sigv4 = require('../sigv4');

const STORE_TIMEOUT_MS = 10000;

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

function putToStore(cfg, key, bytes) {
  const url = new URL(cfg.storeUrl);
  const path = `/${cfg.bucket}/${sigv4.uriEncode(key, true)}`;
  const stamp = sigv4.amzDate(new Date());
  const headers = {
    'content-type': 'application/octet-stream',
    host: url.host,
    'x-amz-acl': 'public-read',
    'x-amz-content-sha256': sigv4.sha256Hex(bytes),
    'x-amz-date': stamp,
  };
  headers.authorization = sigv4.authorization(
    { method: 'PUT', path, headers: { ...headers }, payloadHash: headers['x-amz-content-sha256'] },
    cfg,
    stamp,
  );
  return new Promise((resolve) => {
    const req = http.request(
      { host: url.hostname, port: url.port, method: 'PUT', path, headers: { ...headers, 'content-length': bytes.length } },
      (res) => {
        const chunks = [];
        res.on('data', (c) => chunks.push(c));
        res.on('end', () => resolve({ status: res.statusCode, body: Buffer.concat(chunks).toString('utf8') }));
      },
    );
    req.setTimeout(STORE_TIMEOUT_MS, () => req.destroy(new Error('store timed out')));
    req.on('error', (e) => resolve({ status: 0, body: String(e.message) }));
    req.end(bytes);
  });
}

function register(router) {
  let cfg = null;
  let configError = null;
  try {
    cfg = loadConfig();
  } catch (e) {
    configError = e.message;
    process.stderr.write(`upload: ${configError}\n`);
  }

  // Authorization, bucket and key checks shared by the three routes; the key or null (answered).
  const admit = (req, res, bucket, folder, name) => {
    if (!cfg) {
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
    return k.key;
  };

  const store = async (res, key, bytes) => {
    if (bytes.length > cfg.maxBytes) {
      sendJson(res, 413, { success: false, error: 'file too large' });
      return;
    }
    const r = await putToStore(cfg, key, bytes);
    if (r.status !== 200) {
      process.stderr.write(`upload: store answered ${r.status} for ${key}\n`);
      sendJson(res, 502, { success: false, error: 'store refused the file' });
      return;
    }
    sendJson(res, 200, { success: true, url: cfg.publicBase + key });
  };

  router.post('/upload/rawUpload', async (req, res, ctx) => {
    const key = admit(req, res, req.headers['x-bucket'], req.headers['x-path'] || '', req.headers['x-file-name']);
    if (key) await store(res, key, ctx.body);
  });

  router.post('/upload/upload', async (req, res, ctx) => {
    const parts = parseMultipart(ctx.body, req.headers['content-type']);
    if (!parts || !parts.file) {
      sendJson(res, 400, { success: false, error: 'malformed form' });
      return;
    }
    const text = (n) => (parts[n] ? parts[n].value.toString('utf8') : undefined);
    const key = admit(req, res, text('bucket'), text('path') || '', parts.file.filename);
    if (key) await store(res, key, parts.file.value);
  });

  router.post('/upload/uploadBySignedUrl', (req, res, ctx) => {
    let body;
    try {
      body = ctx.json();
    } catch (e) {
      sendJson(res, 400, { success: false, error: 'malformed JSON' });
      return;
    }
    if (!body || typeof body !== 'object') body = {};
    const key = admit(req, res, body.bucket, body.path || '', body.filename);
    if (!key) return;
    const url = new URL(cfg.storeUrl);
    const path = `/${cfg.bucket}/${sigv4.uriEncode(key, true)}`;
    const query = sigv4.presignQuery(
      { method: 'PUT', host: url.host, path, extraHeaders: { 'x-amz-acl': 'public-read' } },
      cfg,
      sigv4.amzDate(new Date()),
      cfg.signedUrlSeconds,
    );
    sendJson(res, 200, { success: true, uploadUrl: `${url.origin}${path}?${query}`, url: cfg.publicBase + key });
  });
}

module.exports = { name: 'upload', register, keyOf, parseMultipart };
