// The game's classes as Parse Server sets them up at start: fields, class-level permissions and the
// one-row-per-player index on `userId`.
//
// The permissions open exactly the operations the game makes (create, fetch by id, query, update)
// to the public keys, refuse the rest (deletes, new fields, new classes), and hide what other
// players must never read (e-mail addresses, push tokens). Who may write which row, and what a
// field may hold, is checked per request in cloud/main.js (the caller's ID token, rows.js). Work
// that needs more runs in the cloud functions with the master key.
'use strict';

// Class-level permissions for a class the game creates, fetches, queries and updates.
function openRows(protectedFields = []) {
  const everyone = { '*': true };
  return {
    get: everyone,
    find: everyone,
    count: everyone,
    create: everyone,
    update: everyone,
    delete: {},
    addField: {},
    protectedFields: { '*': protectedFields },
  };
}

// Nobody but the master key (the cloud functions and the tests' own checks).
function masterOnly() {
  return {
    get: {},
    find: {},
    count: {},
    create: {},
    update: {},
    delete: {},
    addField: {},
    protectedFields: {},
  };
}

const text = { type: 'String' };
const number = { type: 'Number' };

const definitions = [
  {
    className: 'QZ_User',
    fields: {
      userId: text,
      name: text,
      country: text,
      level: number,
      img: text,
      pushToken: text,
      c: number,
      h1: number,
      h2: number,
      h3: number,
      s: number,
    },
    classLevelPermissions: openRows(['pushToken']),
  },
  {
    className: 'QZ_Friends',
    // Rejecting or removing a friend writes both players' rows, so another player's row stays
    // writable by the caller's own entry only (rows.js).
    fields: { userId: text, friends: { type: 'Array' } },
    classLevelPermissions: openRows(),
  },
  {
    className: 'QZ_DLG',
    fields: { userId: text, dl: text },
    classLevelPermissions: openRows(),
  },
  {
    className: 'QZ_IDs',
    fields: { userId: text, e: text },
    classLevelPermissions: openRows(['e']),
  },
  {
    className: 'Progress_QZ',
    fields: {
      userId: text,
      daily: { type: 'Array' },
      level: number,
      ramadan: number,
      stars: number,
    },
    classLevelPermissions: openRows(),
  },
  {
    // Where notifications go: one row per push handed to the delivery, read by the tests and by
    // whatever sends them on to the devices.
    className: 'QZ_PushLog',
    fields: {
      recId: text,
      senderId: text,
      pushToken: text,
      title: text,
      body: text,
      senderName: text,
      atLevel: number,
    },
    classLevelPermissions: masterOnly(),
  },
];

// Classes whose rows are one per player, found by `userId`.
const playerClasses = ['QZ_User', 'QZ_Friends', 'QZ_DLG', 'QZ_IDs', 'Progress_QZ'];

// Fields of "QZ_User" that other players may read through getFriends.
const publicUserFields = ['userId', 'name', 'country', 'level', 'img'];

module.exports = { definitions, playerClasses, publicUserFields };
