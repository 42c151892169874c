// A sprite scene: a two-frame ball bouncing along an animation curve (clips/bounce.json) past a
// ring whose entity script lights it while the two colliders touch. The scene's entities start
// switched off; the item switches them on in its first update. Render it through the full path
// (vkRender), the only render call that runs scene entities.
({
  started: false,
  OnUpdate: function (u) {
    if (this.started) return;
    this.started = true;
    Vantelisk.GetGameObjectByName("ball").enable();
    Vantelisk.GetGameObjectByName("ring").enable();
  }
})
