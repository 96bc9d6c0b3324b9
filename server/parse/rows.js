// What a write with the public keys may put into the players' rows: each class's fields typed and
// bounded (the schema already fixes the type; these fix the range), no access-control lists, and
// the owner's own rows only, except that a player may add or remove their own entry in another
// player's friend list (rejecting a request and ending a friendship write both lists).
'use strict';

const settings = require('./settings');

const master = { useMasterKey: true };

function refuse(message) {
  return new Parse.Error(Parse.Error.VALIDATION_ERROR, message);
}

function forbidden(message) {
  return new Parse.Error(Parse.Error.OPERATION_FORBIDDEN, message);
}

const chars = (s) => Array.from(s).length;

// A text of at most max characters (as a reader counts them, not UTF-16 units).
function text(max, pattern) {
  return (v) => typeof v === 'string' && v.length <= max * 2 && chars(v) <= max && (!pattern || pattern.test(v));
}

function whole(min, max) {
  return (v) => typeof v === 'number' && Number.isInteger(v) && v >= min() && v <= max();
}

function pointerId(p) {
  if (!p || typeof p !== 'object') return null;
  const className = p.className;
  const id = p.id !== undefined ? p.id : p.objectId;
  return className === 'QZ_User' && typeof id === 'string' && id !== '' ? id : null;
}

const levels = () => settings.rows.levels;
const maxCount = () => settings.rows.maxCount;

// Field -> check of the value a write leaves there. `unset` names the fields a write may remove.
const RULES = {
  QZ_User: {
    fields: {
      userId: text(128),
      // The client cuts a longer provider name to this length before sending it.
      name: text(20),
      country: text(2, /^[a-z]{2}$/),
      // The row holds the next level to play.
      level: whole(() => 1, () => levels() + 1),
      img: text(256),
      pushToken: text(512),
      c: whole(() => 0, maxCount),
      h1: whole(() => 0, maxCount),
      h2: whole(() => 0, maxCount),
      h3: whole(() => 0, maxCount),
      s: whole(() => 0, maxCount),
    },
    unset: ['img'],
  },
  QZ_Friends: {
    fields: {
      userId: text(128),
      friends: (v) =>
        Array.isArray(v) && v.length <= settings.rows.maxFriends && v.every((p) => pointerId(p) !== null),
    },
    unset: [],
  },
  QZ_DLG: { fields: { userId: text(128), dl: text(64, /^[A-Za-z0-9_-]+$/) }, unset: [] },
  QZ_IDs: { fields: { userId: text(128), e: text(320) }, unset: [] },
  Progress_QZ: {
    fields: {
      userId: text(128),
      daily: (v) =>
        Array.isArray(v) && v.length <= 2400 && v.every((x) => Number.isInteger(x) && x >= 0 && x <= 0xffffffff),
      // The highest solved level, stored negated.
      level: whole(() => -levels(), () => 0),
      ramadan: whole(() => 0, () => 1e12),
      stars: whole(() => 0, maxCount),
    },
    unset: [],
  },
};

// True when the value holds an object no row has (a pointer without an id, deeper than 32
// levels counts as one too). Parse cannot even log such an object: its trigger runner turns it
// into JSON after the trigger and stops the whole server on it.
function holdsUnsaved(value, depth = 0) {
  if (depth > 32) return true;
  if (value instanceof Parse.Object) return !value.id;
  if (Array.isArray(value)) return value.some((v) => holdsUnsaved(v, depth + 1));
  if (value && typeof value === 'object' && !(value instanceof Date) && !(value instanceof Parse.ACL)) {
    return Object.values(value).some((v) => holdsUnsaved(v, depth + 1));
  }
  return false;
}

// Fields holding such objects are refused, and dropped from the object first so that the
// refusal can be reported.
function refuseUnsavedObjects(object) {
  const bad = object.dirtyKeys().filter((k) => holdsUnsaved(object.get(k)));
  if (bad.length === 0) return;
  for (const k of bad) object.unset(k);
  throw refuse(`${bad.join(', ')} holds a pointer to no row`);
}

// Every field the write touches must hold a valid value afterwards.
function checkFields(className, object) {
  const rules = RULES[className];
  if (!rules) return;
  for (const key of object.dirtyKeys()) {
    if (key === 'ACL') continue;
    const check = rules.fields[key];
    if (!check) throw refuse(`${key} cannot be written`);
    const value = object.get(key);
    if (value === undefined || value === null) {
      if (!rules.unset.includes(key)) throw refuse(`${key} cannot be removed`);
      continue;
    }
    if (!check(value)) throw refuse(`${key} is not a valid value`);
  }
}

// No row carries an access-control list, and no write with the public keys sets one: a list
// could lock the owner out of their row for good.
function checkNoAcl(req) {
  const acl = req.object.getACL();
  const before = req.original ? req.original.getACL() : null;
  const changed = req.object.dirtyKeys().includes('ACL') ||
    JSON.stringify(acl ? acl.toJSON() : null) !== JSON.stringify(before ? before.toJSON() : null);
  if (changed) throw forbidden('access-control lists cannot be set');
}

const ids = (list) => new Set((Array.isArray(list) ? list : []).map(pointerId).filter(Boolean));

// A write of another player's friend list: only the list changes, and only by the caller's own
// entry coming or going.
async function checkOwnEntryOnly(req, caller) {
  // A new row names its owner; nothing else but the list may come with it.
  const dirty = req.object.dirtyKeys().filter((k) => !(k === 'userId' && !req.original));
  if (dirty.some((k) => k !== 'friends')) throw forbidden('only the friend list may change');
  const before = ids(req.original ? req.original.get('friends') : []);
  const after = ids(req.object.get('friends'));
  const changed = [...after].filter((id) => !before.has(id)).concat([...before].filter((id) => !after.has(id)));
  if (changed.length === 0) return;
  const own = await new Parse.Query('QZ_User').equalTo('userId', caller).select('objectId').first(master);
  if (!own || changed.some((id) => id !== own.id)) {
    throw forbidden("only the caller's own entry may change in another player's friend list");
  }
}

// The row's owner: the userId it had, or for a new row the one it gets.
function ownerOf(req) {
  return req.original ? req.original.get('userId') : req.object.get('userId');
}

async function checkWrite(req, caller) {
  checkNoAcl(req);
  const owner = ownerOf(req);
  if (typeof owner !== 'string' || owner === '') throw refuse('userId required');
  if (caller === owner) {
    checkFields(req.object.className, req.object);
    return;
  }
  if (req.object.className === 'QZ_Friends' && caller) {
    await checkOwnEntryOnly(req, caller);
    checkFields('QZ_Friends', req.object);
    return;
  }
  throw forbidden(caller ? "another player's row" : 'sign-in required');
}

module.exports = { RULES, checkWrite, pointerId, refuseUnsavedObjects };
