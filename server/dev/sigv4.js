// AWS Signature Version 4 for the storage service ("s3"), Node standard library only: header
// signing of the upload server's own PUTs and the query form of pre-signed PUT addresses.
'use strict';

const crypto = require('node:crypto');

const sha256Hex = (data) => crypto.createHash('sha256').update(data).digest('hex');
const hmac = (key, data) => crypto.createHmac('sha256', key).update(data).digest();

// Everything but A-Z a-z 0-9 - . _ ~ is encoded; in a path "/" stays.
function uriEncode(text, keepSlash) {
  let out = '';
  for (const b of Buffer.from(String(text), 'utf8')) {
    const c = String.fromCharCode(b);
    if (/[A-Za-z0-9\-._~]/.test(c) || (keepSlash && c === '/')) out += c;
    else out += '%' + b.toString(16).toUpperCase().padStart(2, '0');
  }
  return out;
}

function amzDate(date) {
  return date.toISOString().replace(/[-:]/g, '').replace(/\.\d{3}/, '');
}

function signingKey(secret, day, region) {
  return hmac(hmac(hmac(hmac('AWS4' + secret, day), region), 's3'), 'aws4_request');
}

// headers: {lower-case name: value}; query: [[name, value]] already encoded.
function signature({ method, path, query, headers, payloadHash }, creds, stamp) {
  const names = Object.keys(headers).sort();
  const canonicalQuery = [...query]
    .sort((a, b) => (a[0] === b[0] ? (a[1] < b[1] ? -1 : 1) : a[0] < b[0] ? -1 : 1))
    .map(([k, v]) => `${k}=${v}`)
    .join('&');
  const canonical = [
    method,
    path,
    canonicalQuery,
    names.map((n) => `${n}:${String(headers[n]).trim().replace(/\s+/g, ' ')}\n`).join(''),
    names.join(';'),
    payloadHash,
  ].join('\n');
  const scope = `${stamp.slice(0, 8)}/${creds.region}/s3/aws4_request`;
  const toSign = ['AWS4-HMAC-SHA256', stamp, scope, sha256Hex(canonical)].join('\n');
  return {
    scope,
    signedHeaders: names.join(';'),
    canonicalQuery,
    value: hmac(signingKey(creds.secretAccessKey, stamp.slice(0, 8), creds.region), toSign).toString('hex'),
  };
}

// The Authorization header of a request; headers must hold host and x-amz-date = stamp.
function authorization(req, creds, stamp) {
  const s = signature({ query: [], ...req }, creds, stamp);
  return `AWS4-HMAC-SHA256 Credential=${creds.accessKeyId}/${s.scope}, SignedHeaders=${s.signedHeaders}, Signature=${s.value}`;
}

// The query of a pre-signed address; the client must send extraHeaders exactly as given.
function presignQuery({ method, host, path, extraHeaders = {} }, creds, stamp, expiresSec) {
  const headers = { host, ...extraHeaders };
  const names = Object.keys(headers).sort();
  const query = [
    ['X-Amz-Algorithm', 'AWS4-HMAC-SHA256'],
    ['X-Amz-Credential', uriEncode(`${creds.accessKeyId}/${stamp.slice(0, 8)}/${creds.region}/s3/aws4_request`)],
    ['X-Amz-Date', stamp],
    ['X-Amz-Expires', String(expiresSec)],
    ['X-Amz-SignedHeaders', uriEncode(names.join(';'))],
  ];
  const s = signature({ method, path, query, headers, payloadHash: 'UNSIGNED-PAYLOAD' }, creds, stamp);
  return `${s.canonicalQuery}&X-Amz-Signature=${s.value}`;
}

module.exports = { sha256Hex, uriEncode, amzDate, authorization, presignQuery };
