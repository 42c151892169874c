//js
var t = { zzz: 'on the target' }, handler = {}, base;
Object.defineProperty(handler, 'get', { get: function () {  return undefined; } });
base = Object.create(new Proxy(t, handler));
t = null;
handler = null;
return String(base.zzz);
