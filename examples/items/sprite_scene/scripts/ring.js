// The ring lights up while the ball touches it: its sprite holds frame 1 from the collision's
// enter to its exit, frame 0 otherwise.
({
  sprite: function () { return this.gameObject.getSpriteComponent(); },
  OnAwake: function () { this.sprite().pause(); },
  OnCollisionEnter: function (m) { this.sprite().seekFrame(1); this.sprite().pause(); },
  OnCollisionExit: function (m) { this.sprite().seekFrame(0); this.sprite().pause(); }
})
