// café
void main(){
    oColor = vec4(0.5);
}
