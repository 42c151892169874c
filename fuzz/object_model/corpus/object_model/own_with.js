//js
var t = { zzz: 'on the target' }, handler = {}, base;
Object.defineProperty(handler, 'has', { get: function () { Object.setPrototypeOf(base, null); return undefined; } });
base = Object.create(new Proxy(t, handler));
t = null;
handler = null;
with (base) { return String(zzz); }
