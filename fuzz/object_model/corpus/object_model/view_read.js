//js
var view = other.script("var t = { zzz: 'on the target' }, handler = {}, base;\nObject.defineProperty(handler, 'get', { get: function () { Object.setPrototypeOf(base, null); return undefined; } });\nbase = Object.create(new Proxy(t, handler));\nt = null;\nhandler = null;\nreturn base;");
return String(view.zzz);
